#pragma once
// The one-pixel separator lines between the rows and buttons of cards and dialogs.
//
// Threading: main thread only.

#include <Qt>

class QWidget;

namespace platform::ui {

/// A line in the separator colour: horizontal ones stretch across, vertical ones are `length` high.
QWidget* makeHairline(QWidget* parent, Qt::Orientation orientation, int length = 0);

} // namespace platform::ui
