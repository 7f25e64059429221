#pragma once
// The interface's shared colour. Main thread only.

#include <QColor>

namespace AppTheme {

/// sRGB 48, 209, 144, opaque: tints tabs, buttons, switches, pickers and icons.
QColor accent();

} // namespace AppTheme
