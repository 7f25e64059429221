#pragma once
// The small window that carries a player's picture while the player's own screen is elsewhere:
// frameless, above every other window, moved by dragging it anywhere. A double click asks for the
// picture to go back (returnRequested); the owner then takes the surface out and deletes the window.
//
// Threading: main thread only.

#include <QPoint>
#include <QWidget>

#include <optional>

namespace platform::media {

class VideoSurface;
class VideoSurfaceContainer;

class PictureInPictureWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{384, 216};

    PictureInPictureWindow();
    /// Shows `surface` in this window, in the box of `forcedAspectRatio` when there is one.
    void takeSurface(VideoSurface* surface, std::optional<double> forcedAspectRatio);
    VideoSurfaceContainer* container() const { return container_; }

signals:
    void returnRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    VideoSurfaceContainer* container_;
    std::optional<QPoint> grabOffset_; // where the pointer holds the window, while dragging
};

} // namespace platform::media
