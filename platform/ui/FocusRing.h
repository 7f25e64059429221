#pragma once
// The keyboard focus ring of the shared controls: a 2-pixel accent outline just inside the
// control's rounded shape. Controls take focus only from Tab (not from clicks), so the ring shows
// where the keyboard is and nowhere else.
//
// Threading: main thread only (painting).

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace platform::ui {

/// Draws the ring around `rect` when `widget` has the keyboard focus; `tint` defaults to the accent.
void paintFocusRing(QPainter& painter, const QWidget* widget, const QRectF& rect, qreal radius, const QColor& tint = {});

} // namespace platform::ui
