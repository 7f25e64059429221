#pragma once
// The player's top bar on its dimmed backdrop: the close button, the channel's name in one line,
// the share button and the settings menu (stream information, playback mode, subtitle size). What
// the buttons open belongs to the screen: the bar asks for it by its signals.
//
// Threading: main thread only.

#include <QList>
#include <QWidget>

class PlayerViewModel;
class QLabel;

namespace platform::ui {
struct MenuItem;
}

class PlayerTopBar : public QWidget {
    Q_OBJECT
public:
    PlayerTopBar(PlayerViewModel* viewModel, QWidget* parent = nullptr);

    /// The settings menu as it opens now, its check marks on the modes in force.
    QList<platform::ui::MenuItem> settingsMenuContent();
    /// Takes the view model's title and the interface's language; the title is drawn in `color`.
    void sync(const QColor& color);

signals:
    void closeRequested();
    void shareRequested();
    void streamInfoRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlayerViewModel* viewModel_;
    QLabel* titleLabel_;
};
