#pragma once
// Device-owner authentication for the lock screen: our password dialog with the reason, the
// user's login password checked by PAM off the main thread. Both requirements ask for the
// password (a desktop has no biometrics); the passcode form titles its accept button with the
// localized "pin.enter_passcode". The dialog speaks the interface language at the moment of the
// call. Every failure, a cancelled dialog included, answers false.
// Keeps no state between calls. Threading: call on the main thread.

#include "shell/BiometryService.h"
#include "platform/auth/PamAuthentication.h"

#include <QLocale>

#include <functional>

class SystemBiometryService final : public BiometryService {
public:
    /// `pam`: the PAM service to ask; tests give their own configuration. `interfaceLocale` gives
    /// the language of the dialog's texts; by default the system's.
    explicit SystemBiometryService(platform::auth::PamService pam = {},
                                   std::function<QLocale()> interfaceLocale = [] { return QLocale(); });

    QCoro::Task<bool> authenticate(QString reason) override;
    QCoro::Task<bool> authenticateWithPasscode(QString reason) override;

private:
    QCoro::Task<bool> ask(QString reason, QString acceptKey);

    const platform::auth::PamService pam;
    const std::function<QLocale()> interfaceLocale;
};
