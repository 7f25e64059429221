#pragma once
// A list of actions about one thing (a row of a list, a toolbar button), with an optional title.
// On pads it is a card beside its anchor (below it, or above when there is no room), leaving the
// screen undimmed; on phones it rises from the bottom of the window, with the cancel action in a
// card of its own under the others. Destructive actions are red; the cancel action is bold.
// See Presentation for the presentation rules.
//
// Threading: main thread only.
//
// Any action dismisses the dialog first (dismissed() is emitted) and then runs. Esc and a click
// beside the dialog dismiss it and run the cancel action, when there is one. Up and Down move the
// focus between the actions like Tab and Shift+Tab; Space or Return chooses the focused one.

#include "platform/ui/ButtonRole.h"
#include "platform/ui/Presentation.h"

#include <QColor>
#include <QList>
#include <QRect>

namespace platform::ui {

class ConfirmationDialog : public Presentation {
    Q_OBJECT
public:
    explicit ConfirmationDialog(QWidget* host);

    /// Read when the dialog is presented; later changes apply to the next presentation.
    /// An empty title shows no title line.
    void setTitle(const QString& title) { title_ = title; }
    /// The actions in order; the cancel one is placed last whatever its position.
    void setActions(QList<AlertButton> actions) { actions_ = std::move(actions); }
    /// The thing the dialog is about: `rect` in `anchor`'s coordinates (empty: the whole anchor),
    /// for example a row's rectangle in a list's viewport. Without an anchor the pad card is
    /// centred. Read when the dialog is laid out.
    void setAnchor(QWidget* anchor, const QRect& rect = {});
    /// The colour of the actions' titles (destructive ones stay red); the accent unless set.
    /// Read when the dialog is presented.
    void setTint(const QColor& tint) { tint_ = tint; }

protected:
    QWidget* makePanel(QWidget* overlay) override;
    void layoutPanel(QWidget* panel, const QRect& area) override;
    bool dimsBackground() const override;
    void didPresent(QWidget* panel) override;
    void interactiveDismiss() override;

private:
    QString title_;
    QList<AlertButton> actions_;
    QPointer<QWidget> anchor_;
    QColor tint_;
    QRect anchorRect_;
};

} // namespace platform::ui
