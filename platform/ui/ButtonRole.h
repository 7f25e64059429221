#pragma once
// Roles of the buttons of alerts, confirmation dialogs and menus.

#include <QString>

#include <QList>

#include <functional>
#include <optional>

namespace platform::ui {

/// cancel: the choice Esc and a click beside the dialog make, drawn apart or in bold;
/// destructive: drawn in red, never chosen by Return.
enum class ButtonRole { none, cancel, destructive };

/// A titled choice of an alert or a confirmation dialog. The dialog is gone when `action` runs.
struct AlertButton {
    QString title;
    ButtonRole role = ButtonRole::none;
    std::function<void()> action; // may be empty
};

/// The first button of `role`; none when no button has it.
inline std::optional<AlertButton> firstButton(const QList<AlertButton>& buttons, ButtonRole role)
{
    for (const AlertButton& button : buttons) {
        if (button.role == role) {
            return button;
        }
    }
    return std::nullopt;
}

} // namespace platform::ui
