#pragma once
// A centred alert: title, message, an optional text field and buttons with roles. Any button
// dismisses the alert first and then runs its action; Esc counts as the cancel button (with none it
// closes the alert and runs nothing), Return (also from the text field) as the default button: the
// first button of no role, else the cancel button; a destructive button is never the default, and the
// default's title is bold. A message too long for the window scrolls; the buttons stay in view. An alert may be presented above an open sheet (it goes
// on top of the window's presentation stack). Clicks beside the card do nothing.
// See Presentation for the presentation rules.
//
// Threading: main thread only.

#include "platform/ui/ButtonRole.h"
#include "platform/ui/Presentation.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;

namespace platform::ui {

class Alert : public Presentation {
    Q_OBJECT
public:
    explicit Alert(QWidget* host);

    /// Read when the alert is presented; later changes apply to the next presentation.
    void setTitle(const QString& title) { title_ = title; }
    void setMessage(const QString& message) { message_ = message; }
    /// With no buttons the alert shows one "OK" button (`okTitle`) of role cancel.
    void setButtons(QList<AlertButton> buttons) { buttons_ = std::move(buttons); }
    void setOkTitle(const QString& okTitle) { okTitle_ = okTitle; }
    /// Adds a text field with a placeholder; its text starts as `text`.
    void setTextField(const QString& placeholder, const QString& text = {});
    void removeTextField() { textField_.reset(); }
    /// The field's text as last typed (kept after the alert has gone).
    QString textFieldText() const { return textField_ ? textField_->text : QString(); }
    /// The button Return chooses; none when every button is destructive.
    std::optional<AlertButton> defaultButton() const;

signals:
    void textFieldTextChanged(const QString& text);

protected:
    QWidget* makePanel(QWidget* overlay) override;
    void layoutPanel(QWidget* panel, const QRect& area) override;
    bool dismissesOnOutsideClick() const override { return false; }
    void interactiveDismiss() override;
    bool returnPressed() override;
    void didPresent(QWidget* panel) override;

private:
    struct TextField {
        QString placeholder;
        QString text;
    };

    QList<AlertButton> effectiveButtons() const;

    QString title_;
    QString message_;
    QString okTitle_ = QStringLiteral("OK");
    QList<AlertButton> buttons_;
    std::optional<TextField> textField_;
    QPointer<QLineEdit> lineEdit_;
};

} // namespace platform::ui
