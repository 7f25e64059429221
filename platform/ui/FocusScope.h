#pragma once
// Keyboard focus kept inside one widget and its descendants (the topmost presentation).
//
// Threading: main thread only.

#include <QList>

class QWidget;

namespace platform::ui {

/// The descendants of `scope` that Tab can reach now (tab focus, enabled, visible), in the window's
/// focus-chain order.
QList<QWidget*> tabFocusableWidgets(const QWidget* scope);

/// Moves focus to the next (or previous) of those after the current focus widget, wrapping around;
/// to the first (last) when focus is outside `scope`, to `scope` itself when none can take it.
/// Always keeps focus inside `scope` and returns true.
bool moveFocusWithin(QWidget* scope, bool next);

} // namespace platform::ui
