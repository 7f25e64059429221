#pragma once
// The refresh-all sheet of the guide tab: a bar with the count of guides and of their channels while
// every source is downloaded again, then a summary with a Close button. Its sheet refuses every
// dismissal while the run works. Main thread only; follows the view model's epgRefreshSheetState.

#include "core/RefreshStates.h"
#include "platform/ui/RefreshSheetContent.h"

#include <QLocale>

class EPGViewModel;

namespace platform::ui {
class LocalizedTexts;
} // namespace platform::ui

class EPGRefreshSheetView : public platform::ui::RefreshSheetContent {
public:
    explicit EPGRefreshSheetView(EPGViewModel* viewModel, QWidget* parent = nullptr);

    /// With a failed source "epg.refresh.summary_with_failures" (total, failures), else
    /// "epg.refresh.summary_ok" (total).
    static QString summaryText(const EPGRefreshSummary& summary, const QLocale& locale);
    /// 220 while working, 280 when done, 200 idle.
    static int sheetHeight(const EPGRefreshSheetState& state);

    /// Sets the state back to idle and dismisses the sheet.
    void close();
    void sync() override;

private:
    EPGViewModel* viewModel;
    platform::ui::LocalizedTexts* texts_;
};
