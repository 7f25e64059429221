#pragma once
// Fades a widget in and out: the overlays over the video, toasts, the player's controls.
//
// Threading: main thread only.
//
// setShown(true) shows the widget at once and raises its opacity to 1; setShown(false) lowers it to
// 0 and hides the widget at the end. The change eases in and out over the duration (0.3 s unless
// given). While fading out the widget takes no clicks, so what lies under it works at once. A change
// in the middle of a fade turns it around from where it is. The opacity effect is removed once the
// widget is fully shown, so a shown widget draws as it would without the fader.

#include <QObject>
#include <QPointer>

#include <chrono>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QWidget;

namespace platform::ui {

class Fader : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{300};

    /// `widget` owns the fader. The widget's visibility is left as it is until the first setShown().
    explicit Fader(QWidget* widget, std::chrono::milliseconds duration = defaultDuration);

    /// Fades towards shown or hidden; `animated` false jumps there. No-op when already heading there.
    void setShown(bool shown, bool animated = true);
    /// The state faded towards (true from the start of a fade-in).
    bool isShown() const { return shown_; }
    bool isFading() const;
    /// The opacity drawn now, 0 to 1.
    double opacity() const;

signals:
    /// A fade reached its end: the widget is fully shown, or hidden.
    void finished(bool shown);

private:
    void finish();
    QGraphicsOpacityEffect* effect();

    QWidget* widget_;
    std::chrono::milliseconds duration_;
    QPointer<QGraphicsOpacityEffect> effect_;
    QPropertyAnimation* animation_ = nullptr;
    bool shown_ = false;
    bool passingClicks_ = false; // the fade-out made the widget transparent for clicks
    bool wasTransparent_ = false;
};

} // namespace platform::ui
