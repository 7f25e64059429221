#pragma once
// Our password dialog: the reason, the user's name, one hidden field, and two buttons.
//
// Object names, for tests: "passwordPromptDialog", "passwordPromptReason", "passwordPromptField",
// "passwordPromptAcceptButton", "passwordPromptCancelButton".
//
// Threading: main thread only. The dialog is application-modal and is awaited, not run in a nested
// event loop.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace platform::auth {

/// What the dialog says; the caller gives them in the interface's language. Empty texts fall back
/// to the English ones named here.
struct PasswordPromptTexts {
    QString reason;        // why the program asks
    QString acceptTitle;   // the accept button's title; empty: "OK"
    QString cancelTitle;   // empty: "Cancel"
    QString title;         // the window title; empty: "Authentication"
    QString passwordFor;   // the line above the field, "%1" standing for the user's name; empty: "Password for %1"
};

/// Shows the dialog and completes with what was typed (UTF-8, in a buffer of its own, for the
/// caller to wipe), or none when the dialog was cancelled or closed. The field is cleared as soon
/// as the dialog closes. Never throws.
/// `userName`: whose password (shown when not empty).
QCoro::Task<std::optional<QByteArray>> askForPassword(PasswordPromptTexts texts, QString userName);

} // namespace platform::auth
