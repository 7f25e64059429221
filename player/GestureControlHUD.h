#pragma once
// The HUD over the picture during a volume or brightness drag: the level's symbol and a bar under
// it, centred on the screen, fading in with the drag and out after it. It takes no clicks.
//
// Threading: main thread only.

#include "player/PlayerGestures.h"

#include <QWidget>

#include <optional>

namespace platform::ui {
class Fader;
}

class GestureControlHUD : public QWidget {
    Q_OBJECT
public:
    explicit GestureControlHUD(QWidget* parent);

    /// Shows the level of the drag under way, or fades out with none.
    void setKind(const std::optional<GestureControlKind>& kind);
    /// Centres the HUD in `bounds`, its parent's rectangle.
    void centreIn(const QRect& bounds);

private:
    class Panel;
    Panel* panel_;
    platform::ui::Fader* fader_;
};
