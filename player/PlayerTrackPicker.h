#pragma once
// The bottom sheet of one track picker: an inline title with a close button and one row per choice,
// the choice in force marked. The rows scroll when they do not fit, and the sheet is never taller
// than its window. Main thread only.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

/// One row: title, detail line (may be empty), whether it is the choice in force, and its action.
struct TrackPickerRow {
    QString title;
    QString detail;
    bool isSelected = false;
    std::function<void()> action;
};

namespace TrackPicker {
inline constexpr int detailRowHeight = 66; // audio and video rows
inline constexpr int plainRowHeight = 52;  // subtitle rows
/// The sheet's height for `rows` rows of `rowHeight`: rows, 10 between them, 120 for the bar, 34 below.
int sheetHeight(int rows, int rowHeight);
/// That height, at most `windowHeight`.
int cappedSheetHeight(int rows, int rowHeight, int windowHeight);
} // namespace TrackPicker

/// The content of the sheet. `onClose` runs for the close button.
class TrackPickerSheetView : public QWidget {
public:
    TrackPickerSheetView(const QString& title, QList<TrackPickerRow> rows, int rowHeight, std::function<void()> onClose,
                         QWidget* parent = nullptr);
};
