#pragma once
// The settings tab: the lock switch, the interface language, rating, mail to the developer and the
// legal pages. Main thread only.

#include <QWidget>

class SettingsViewModel;
enum class SettingsAction;

namespace platform::ui {
class ButtonRow;
class DeferredSync;
class FormSection;
class NavigationStack;
class Picker;
class ToggleRow;
} // namespace platform::ui

class SettingsView : public QWidget {
public:
    /// Keeps `viewModel` (reparented to this screen) for the screen's life.
    explicit SettingsView(SettingsViewModel* viewModel, QWidget* parent = nullptr);

    /// A row's action.
    void perform(SettingsAction action);
    /// The language's own name for itself, first letter upper-cased; the code itself when unknown.
    static QString languageDisplayName(const QString& code);
    /// The support mail link with the subject "Vexa iOS".
    static QUrl supportMailURL();

private:
    void invalidate();
    void sync();

    SettingsViewModel* viewModel;

    platform::ui::NavigationStack* stack_;
    platform::ui::FormSection* securitySection_;
    platform::ui::FormSection* languageSection_;
    platform::ui::FormSection* mainSection_;
    platform::ui::FormSection* legalSection_;
    platform::ui::ToggleRow* pinToggle_;
    platform::ui::Picker* languagePicker_;
    QList<platform::ui::ButtonRow*> itemRows_;
    platform::ui::DeferredSync* sync_;
};
