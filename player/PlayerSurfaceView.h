#pragma once
// The player's picture: the engine's video surface in its box, shaped by the aspect in force, and
// picture-in-picture, which hands the surface to a small window of its own and takes it back.
// Clicks and drags on the picture go on to the screen (the tap and the drags are the screen's).
//
// Threading: main thread only. The surface holds the engine's handle: this view must go before
// the engine does, so its owner deletes it first.

#include "player/PlayerOptions.h"

#include <QWidget>

#include <optional>

namespace platform::media {
class MediaPlayer;
class PictureInPictureWindow;
class VideoSurface;
class VideoSurfaceContainer;
} // namespace platform::media

class PlayerSurfaceView : public QWidget {
    Q_OBJECT
public:
    /// The width-to-height ratio of the box `aspect` forces the picture into; none for the whole surface.
    static std::optional<double> forcedRatio(PlayerAspect aspect);

    /// `player` must draw to a surface (VideoOutput::surface) and the display must show one
    /// (platform::media::VideoSurface::isSupported()).
    PlayerSurfaceView(platform::media::MediaPlayer* player, QWidget* parent);
    ~PlayerSurfaceView() override;

    /// Fits, fills or stretches the picture, in its forced box when the aspect has one, here and in
    /// the picture-in-picture window.
    void setAspect(PlayerAspect aspect);
    /// Moves the picture to its own window, or back when it is there already.
    void handlePictureInPictureButton();
    /// Takes the picture back from its window; nothing when it is here.
    void returnFromPictureInPicture();

    platform::media::VideoSurface* surface() const { return surface_; }
    /// The window that carries the picture while picture-in-picture is on; null otherwise.
    QWidget* pictureInPictureWindow() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    platform::media::MediaPlayer* player_;
    platform::media::VideoSurfaceContainer* container_;
    platform::media::VideoSurface* surface_;
    platform::media::PictureInPictureWindow* pipWindow_ = nullptr;
};
