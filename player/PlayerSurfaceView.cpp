#include "player/PlayerSurfaceView.h"

#include "platform/media/MediaPlayer.h"
#include "platform/media/PictureInPictureWindow.h"
#include "platform/media/VideoSurface.h"

using platform::media::PictureInPictureWindow;
using platform::media::VideoSurface;
using platform::media::VideoSurfaceContainer;

std::optional<double> PlayerSurfaceView::forcedRatio(PlayerAspect aspect)
{
    switch (aspect) {
    case PlayerAspect::ratio16x9:
        return 16.0 / 9.0;
    case PlayerAspect::ratio4x3:
        return 4.0 / 3.0;
    default:
        return std::nullopt;
    }
}

PlayerSurfaceView::PlayerSurfaceView(platform::media::MediaPlayer* player, QWidget* parent)
    : QWidget(parent), player_(player), container_(new VideoSurfaceContainer(this)), surface_(new VideoSurface(player))
{
    setObjectName(QStringLiteral("playerSurface"));
    container_->setSurface(surface_);
}

PlayerSurfaceView::~PlayerSurfaceView()
{
    // The surface's render context holds the engine's handle: it goes first, wherever it is shown.
    delete surface_;
    delete pipWindow_;
}

void PlayerSurfaceView::setAspect(PlayerAspect aspect)
{
    container_->setForcedAspectRatio(forcedRatio(aspect));
    if (pipWindow_) {
        pipWindow_->container()->setForcedAspectRatio(forcedRatio(aspect));
    }
    const bool fills = aspect == PlayerAspect::fill || aspect == PlayerAspect::ratio16x9 || aspect == PlayerAspect::ratio4x3;
    try {
        player_->setOption("keepaspect", aspect == PlayerAspect::stretch ? QStringLiteral("no") : QStringLiteral("yes"));
        player_->setOption("panscan", fills ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const platform::media::MediaError& error) {
        qWarning("The picture's aspect cannot be set: %s", error.what());
    }
}

void PlayerSurfaceView::handlePictureInPictureButton()
{
    if (pipWindow_) {
        returnFromPictureInPicture();
        return;
    }
    pipWindow_ = new PictureInPictureWindow;
    pipWindow_->takeSurface(surface_, container_->forcedAspectRatio());
    connect(pipWindow_, &PictureInPictureWindow::returnRequested, this, [this] { returnFromPictureInPicture(); });
    pipWindow_->show();
}

void PlayerSurfaceView::returnFromPictureInPicture()
{
    if (!pipWindow_) {
        return;
    }
    surface_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    container_->setSurface(surface_);
    pipWindow_->deleteLater();
    pipWindow_ = nullptr;
}

QWidget* PlayerSurfaceView::pictureInPictureWindow() const
{
    return pipWindow_;
}

void PlayerSurfaceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    container_->setGeometry(rect());
}
