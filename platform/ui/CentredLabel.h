#pragma once
// The label of an empty state, a busy view or a summary: wrapped lines, centred. Main thread only.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace platform::ui {

/// A new label in `font` and `color` whose lines wrap and are centred; `objectName` names it.
QLabel* makeCentredLabel(const QFont& font, const QColor& color, const QString& objectName = {});

} // namespace platform::ui
