#pragma once
// The arithmetic of the player's drags and gesture HUD: which half a drag controls, the level it
// reaches and what the HUD shows for it. Pure; any thread.

#include <QPointF>
#include <QString>

/// What the HUD shows: the volume or the picture brightness, each with a level from 0 to 1.
struct GestureControlKind {
    enum class Type { volume, brightness };
    Type type = Type::volume;
    float level = 0;
    friend bool operator==(const GestureControlKind&, const GestureControlKind&) = default;
};

namespace PlayerGestures {

/// A change counts only when it is mostly vertical and longer than 8 points.
bool acceptsDragChange(const QPointF& translation);
/// Whether a drag starting at `startX` controls the volume: strictly right of the middle of `width`.
bool isRightSide(double startX, double width);
/// The level after dragging by `translationHeight` (downward positive) over a screen `height` high,
/// from `startLevel`; the full height spans the whole range, clamped to 0...1. A height of 0 or less
/// (a minimised window) leaves the start level.
float draggedLevel(float startLevel, double translationHeight, double height);
/// The HUD's symbol for a level.
QString iconName(const GestureControlKind& kind);
/// The width of the HUD's level bar: level × 120, at least 4.
double levelBarWidth(float level);

/// The media engine's volume (0 to 100) as a level, and back.
float volumeLevel(double mpvVolume);
double mpvVolume(float level);
/// The engine's video brightness (−100 to 100; 0 untouched) as a level with 0.5 untouched, and back.
float brightnessLevel(double mpvBrightness);
double mpvBrightness(float level);

} // namespace PlayerGestures
