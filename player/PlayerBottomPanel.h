#pragma once
// The player's bottom panel, a rounded translucent card of two rows: the sound output, the track
// pickers, picture-in-picture, the lock and the favourite mark; then the aspect, previous, play or
// pause, next (with the channel's logo in landscape) and the rotation. The pickers and
// picture-in-picture belong to the screen: the panel asks for them by its signals.
//
// Threading: main thread only.

#include <QWidget>

class PlayerViewModel;
namespace platform::ui {
class AsyncImage;
class SymbolButton;
} // namespace platform::ui

class PlayerBottomPanel : public QWidget {
    Q_OBJECT
public:
    explicit PlayerBottomPanel(PlayerViewModel* viewModel, QWidget* parent = nullptr);

    /// Takes the view model's state and the interface's language.
    void sync();

signals:
    void audioTracksRequested();
    void videoTracksRequested();
    void subtitleTracksRequested();
    void pictureInPictureRequested();

private:
    PlayerViewModel* viewModel_;
    platform::ui::SymbolButton* lockButton_;
    platform::ui::SymbolButton* favouriteButton_;
    platform::ui::SymbolButton* aspectButton_;
    platform::ui::SymbolButton* previousButton_;
    platform::ui::SymbolButton* playButton_;
    platform::ui::SymbolButton* nextButton_;
    platform::ui::SymbolButton* rotateButton_;
    platform::ui::AsyncImage* centreLogo_;
};
