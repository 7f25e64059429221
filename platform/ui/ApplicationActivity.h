#pragma once
// Whether the user is working in a widget's window: the desktop's form of an application entering
// the background and becoming active again.
//
// Threading: main thread only. activeChanged() is emitted synchronously from the window's events,
// only when the state really changes.
//
// Active means the window is shown, not minimized and the active window of the desktop. The
// window is the widget's window at each event, so a widget placed in a window later is followed.

#include <QObject>
#include <QPointer>

class QWidget;

namespace platform::ui {

class ApplicationActivity : public QObject {
    Q_OBJECT
public:
    /// `widget` owns this object. Starts with the window's state now.
    explicit ApplicationActivity(QWidget* widget);

    bool isActive() const { return active_; }

signals:
    void activeChanged(bool active);
    /// The window is being closed: the application ends, so work under way should stop.
    void windowClosing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void update();

    QWidget* widget_;
    QPointer<QWidget> window_;
    bool active_ = false;
};

} // namespace platform::ui
