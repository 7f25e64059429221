#pragma once
// Outlines the controls share.
//
// Threading: any thread (pure geometry).

#include <QPainterPath>
#include <QRectF>

namespace platform::ui {

/// A rounded rectangle with continuous corners: each corner eases into its edges instead of meeting them
/// in a circular arc, so it reads softer than QPainterPath::addRoundedRect at the same radius. The radius
/// shrinks to fit a rectangle too small for it.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

} // namespace platform::ui
