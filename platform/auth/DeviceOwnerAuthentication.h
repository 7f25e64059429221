#pragma once
// Device-owner authentication on a desktop: the user's own login password, typed into our dialog
// and checked by PAM. There are no biometrics.
//
// Threading: start on the main thread (the dialog lives there); the PAM check runs on the shared
// pool and the task resumes on the main thread.

#include "platform/auth/PamAuthentication.h"
#include "platform/auth/PasswordPrompt.h"

#include <QCoroTask>

namespace platform::auth {

/// Shows the password dialog with `texts` and completes with true only when PAM accepted the
/// typed password of the current user. A cancelled dialog, a wrong password, an unknown user or
/// any PAM error answers false; the unknown user answers at once, without a dialog. Never throws.
QCoro::Task<bool> authenticateDeviceOwner(PasswordPromptTexts texts, PamService service = {});

} // namespace platform::auth
