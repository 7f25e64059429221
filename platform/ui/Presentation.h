#pragma once
// Something presented over a window: sheets, full-screen covers, alerts and confirmation dialogs.
//
// Threading: main thread only.
//
// Presentations follow state, as bindings do: the owner calls setPresented(true) when its flag is set
// and setPresented(false) when it is cleared (or setItem() for an optional item); neither emits a
// signal. When the user dismisses the presentation (Esc, a click on the dimmed area, a button,
// Environment::dismiss), it goes away first and then emits dismissed(), and the owner clears its flag.
// The presentation's panel lives inside the host's window, in an overlay that covers the window; it
// is deleted when the presentation goes away and when the presentation object is destroyed.
// The window's PresentationStack orders the overlays (the last presented on top, above every other
// widget of the window) and gives Esc and the keyboard to the topmost only.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <QVariant>

#include <functional>
#include <optional>

namespace platform::ui {

class Presentation : public QObject {
    Q_OBJECT
public:
    /// `host` is a widget of the window to present over; it owns this object.
    explicit Presentation(QWidget* host);
    ~Presentation() override;

    bool isPresented() const { return overlay_ != nullptr; }
    /// Presents or removes the panel; no-op when already in that state. Emits nothing. A new
    /// presentation goes on top of the window's stack and takes the keyboard focus.
    void setPresented(bool presented);
    /// Presents for an optional item, as a binding to an item does: none removes the panel; an item
    /// presents it; an item of another identity while presented makes the panel again in place (the
    /// content is replaced, the stack order stays, no dismissed()). Equal identities change nothing.
    /// Emits nothing. setPresented(true) presents with no identity; any removal forgets the item.
    void setItem(const std::optional<QVariant>& identity);
    const std::optional<QVariant>& item() const { return item_; }
    /// The user's dismissal: removes the panel, then emits dismissed(). Ignored while not presented
    /// and, for interactive dismissal, while interactive dismissal is disabled.
    void dismiss();
    /// Refuses Esc and clicks on the dimmed area while set (work under way); the window still closes.
    /// Programmatic removal (setPresented(false)) and Environment::dismiss still work.
    void setInteractiveDismissDisabled(bool disabled) { interactiveDismissDisabled_ = disabled; }
    bool isInteractiveDismissDisabled() const { return interactiveDismissDisabled_; }

    /// The panel's widget while presented (object name given by the subclass); else null.
    QWidget* panel() const { return panel_; }
    QWidget* host() const { return host_; }

    /// The presentation whose panel holds `widget`; null when none does.
    static Presentation* containing(const QWidget* widget);

signals:
    void dismissed();

protected:
    /// Builds the panel inside `overlay`, which covers the window.
    virtual QWidget* makePanel(QWidget* overlay) = 0;
    /// Places the panel inside the overlay's rectangle.
    virtual void layoutPanel(QWidget* panel, const QRect& area) = 0;
    /// Whether the area around the panel is dimmed and a click on it dismisses.
    virtual bool dimsBackground() const { return true; }
    virtual bool dismissesOnOutsideClick() const { return true; }
    /// Places the panel again (after a change of its size).
    void relayout();
    /// Called once the panel is shown (focus a text field, start a task).
    virtual void didPresent(QWidget* panel) { Q_UNUSED(panel); }
    /// Esc and outside clicks land here.
    virtual void interactiveDismiss();
    /// Return anywhere in the panel that no control took; false leaves it to the window.
    virtual bool returnPressed() { return false; }
    /// A choice in the panel: dismisses (dismissed() first), then runs `action` when set.
    void dismissThen(const std::function<void()>& action);

private:
    friend class PresentationOverlay;

    void makePanelInOverlay();

    QPointer<QWidget> host_;
    QPointer<QWidget> overlay_;
    QPointer<QWidget> panel_;
    QPointer<class PresentationStack> stack_;
    std::optional<QVariant> item_;
    bool interactiveDismissDisabled_ = false;
};

} // namespace platform::ui
