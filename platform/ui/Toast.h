#pragma once
// A short message over the bottom of a screen: 96 pixels above the screen's bottom edge and 20 from
// its sides, on a rounded translucent card; the text is centred and wraps. It takes no clicks: they reach
// what lies under it. It fades in while moving up from the bottom edge and leaves the same way.
//
// Threading: main thread only.
//
// The toast follows state: setText() with a text shows it (or changes the text of the one shown, at
// once), with none hides it. How long it stays is the owner's timer; the toast keeps no time.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace platform::ui {

class Fader;

class Toast : public QWidget {
public:
    /// Lies over `screen`, which owns it, and follows its size.
    explicit Toast(QWidget* screen);

    void setText(const std::optional<QString>& text);
    std::optional<QString> text() const { return text_; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    QRect restingGeometry() const;

    std::optional<QString> text_;
    QString shownText_; // kept while fading out
    Fader* fader_;
};

} // namespace platform::ui
