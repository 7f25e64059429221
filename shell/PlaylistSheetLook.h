#pragma once
// The look shared by the sheets of the playlists tab, which the guide's sheets wear too: a header of
// a title over a subtitle, labelled form fields, and a row of a Close button beside a confirming one.
// Main thread only.

#include "platform/ui/Form.h"

#include <QString>

#include <QMargins>

class QBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace platform::ui {
class Button;
}

namespace PlaylistSheetLook {

/// Title (title 3, semibold) over a subtitle (footnote, secondary), centred, 6 apart; 6 above,
/// 16 at the sides. Object names "<name>.title" and "<name>.subtitle".
QWidget* makeHeader(const QString& name, QLabel** title, QLabel** subtitle);

/// A field of the sheets' look under its caption; `accessibleName` names the field.
platform::ui::CaptionedField* makeField(const QString& objectName, platform::ui::TextContent content);
/// Shows `text` in the field unless it already holds it, so the caret stays where the user left it.
void showText(platform::ui::CaptionedField* field, const QString& text);

/// The vertical layout of a sheet or of one of its pages.
QVBoxLayout* makeColumn(QWidget* parent, int spacing, QMargins margins);

/// Close: bordered, headline font, full width and 44 high, tinted with the accent in the dark
/// scheme and with the label colour in the light one.
platform::ui::Button* makeCloseButton(const QString& objectName);
/// The confirming button: bordered prominent in the accent, headline font, full width, 44 high.
platform::ui::Button* makeConfirmButton(const QString& objectName);
/// The two side by side, 12 apart, stretched to the full width.
QBoxLayout* makeButtonRow(platform::ui::Button* close, platform::ui::Button* confirm);

} // namespace PlaylistSheetLook
