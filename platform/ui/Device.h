#pragma once
// The device idiom: a phone-like narrow window or a tablet-like wide one.
//
// Threading: main thread only. DeviceNotifier::idiomChanged() follows every change of idiom():
// the main window's width crossing padMinimumWidth, a new fixed idiom, a new main window.

#include <QObject>
#include <QStringView>

#include <optional>

class QWidget;

namespace platform::ui {

enum class Idiom { phone, pad };

class DeviceNotifier : public QObject {
    Q_OBJECT
signals:
    /// The idiom changed; emitted synchronously, at most once per change.
    void idiomChanged(platform::ui::Idiom idiom);

private:
    friend class Device;
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class Device {
public:
    /// Windows at least this wide (logical pixels) are pads.
    static constexpr int padMinimumWidth = 900;

    /// The fixed idiom when one is set; else pad when the main window is at least padMinimumWidth
    /// wide, else phone (also without a main window).
    static Idiom idiom();
    /// Fixes the idiom (the --idiom option, tests); none measures the window again.
    static void setFixedIdiom(std::optional<Idiom> idiom);
    /// The window whose width decides the idiom; held weakly.
    static void setMainWindow(QWidget* window);
    /// That window; null when none was set or it has gone.
    static QWidget* mainWindow();
    /// Emits the idiom's changes; lives as long as the application object.
    static DeviceNotifier* notifier();
    /// "phone" or "pad"; none for any other text.
    static std::optional<Idiom> idiomNamed(QStringView name);
};

/// Makes the top-level `dialog` a transient child of Device::mainWindow() when there is one: the
/// desktop keeps it above and centred on that window. The dialog keeps no parent (its owner alone
/// deletes it). Call before showing it.
void makeTransientForMainWindow(QWidget* dialog);

} // namespace platform::ui
