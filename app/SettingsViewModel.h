#pragma once
// The settings tab's state: the lock flag, the interface language and the rows of the main and
// legal sections. Main thread only.

#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <memory>

class AnalyticsService;
class PreferencesRepository;

enum class SettingsSection { main, legal };
/// "Main" and "Legal".
QString rawValue(SettingsSection section);

enum class SettingsAction { rateApp, supportEmail, openPrivacy, openTerms };

struct SettingsItem {
    QUuid id = QUuid::createUuid();
    QString title;       // key in table "Settings"
    QString systemImage; // system-symbol name
    SettingsSection section = SettingsSection::main;
    SettingsAction action = SettingsAction::rateApp;

    bool operator==(const SettingsItem&) const = default;
};

class SettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedLanguageCode READ selectedLanguageCode NOTIFY selectedLanguageCodeChanged)
    Q_PROPERTY(bool isPinProtect READ isPinProtect NOTIFY isPinProtectChanged)
public:
    SettingsViewModel(std::shared_ptr<PreferencesRepository> preferences, std::shared_ptr<AnalyticsService> analytics,
                      QObject* parent = nullptr);

    const QList<SettingsItem>& items() const { return items_; }
    /// Empty: the system's language.
    QString selectedLanguageCode() const { return selectedLanguageCode_; }
    bool isPinProtect() const { return isPinProtect_; }

    QList<SettingsItem> itemsInSection(SettingsSection section) const;
    /// Stores the lock flag; turning it on sends "pin_protect_on".
    void setPinProtect(bool value);
    /// Stores the trimmed code (blank: the system's language) and reads it back.
    void setLanguage(const QString& code);

    QUrl privacyPolicyURL() const;
    /// The Russian page for a language beginning with "ru" (the system's when none is chosen), else the English one.
    QUrl termsOfUseURL() const;

    AnalyticsService& analyticsService() const { return *analytics; }

signals:
    void selectedLanguageCodeChanged();
    void isPinProtectChanged();

private:
    QList<SettingsItem> items_;
    QString selectedLanguageCode_;
    bool isPinProtect_ = false;
    std::shared_ptr<PreferencesRepository> preferences;
    std::shared_ptr<AnalyticsService> analytics;
};
