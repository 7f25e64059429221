#pragma once
// The start-up flow: counts the launch and says whether the lock screen and the onboarding come
// before the main screen; authenticates the device owner for the lock screen.
// Main thread only.

#include <QCoroTask>
#include <QObject>

#include <memory>

class BiometryService;
class PreferencesRepository;

class StartupFlowViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shouldShowWelcome READ shouldShowWelcome NOTIFY shouldShowWelcomeChanged)
    Q_PROPERTY(bool shouldShowPin READ shouldShowPin WRITE setShouldShowPin NOTIFY shouldShowPinChanged)
public:
    StartupFlowViewModel(std::shared_ptr<PreferencesRepository> preferences, std::shared_ptr<BiometryService> biometry,
                         QObject* parent = nullptr);

    bool shouldShowWelcome() const { return shouldShowWelcome_; }
    bool shouldShowPin() const { return shouldShowPin_; }
    /// The lock screen clears it after a successful authentication.
    void setShouldShowPin(bool value);

    /// Raises "launchCount" by one and reads the lock and onboarding flags. Never fails.
    QCoro::Task<void> start();
    /// The device owner's authentication with the unlock reason; the service's answer unchanged.
    QCoro::Task<bool> authenticate();
    /// The same through the password prompt.
    QCoro::Task<bool> authenticateWithPasscode();

signals:
    void shouldShowWelcomeChanged();
    void shouldShowPinChanged();

private:
    QString reason(const char* key) const;

    bool shouldShowWelcome_ = false;
    bool shouldShowPin_ = false;
    std::shared_ptr<PreferencesRepository> preferences;
    std::shared_ptr<BiometryService> biometry;
};
