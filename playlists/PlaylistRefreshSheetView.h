#pragma once
// The refresh-all sheet's content: a progress bar with counts while the playlists are refreshed,
// then a summary with a Close button. Its sheet refuses to be swiped away while the run works.
// Main thread only; follows the view model's playlistRefreshSheetState.

#include "core/RefreshStates.h"
#include "platform/ui/RefreshSheetContent.h"

#include <QLocale>

class PlaylistViewModel;

namespace platform::ui {
class LocalizedTexts;
} // namespace platform::ui

class PlaylistRefreshSheetView : public platform::ui::RefreshSheetContent {
public:
    explicit PlaylistRefreshSheetView(PlaylistViewModel* viewModel, QWidget* parent = nullptr);

    /// With failures: "playlist.refresh.summary_with_failures" (new, skipped, failed); else with new
    /// channels "playlist.refresh.summary_ok" (new, skipped); else "playlist.refresh.summary_none" (skipped).
    static QString summaryText(const PlaylistRefreshSummary& summary, const QLocale& locale);
    /// 220 while working, 300 when done, 200 idle.
    static int sheetHeight(const PlaylistRefreshSheetState& state);

    void sync() override;

private:
    PlaylistViewModel* viewModel;
    platform::ui::LocalizedTexts* texts_;
};
