#pragma once
// The video-quality picker. Its list is prepared once per stream address and loading cycle,
// silently when a stream has loaded, so that the button normally opens the sheet at once; a tap
// during a running preparation joins it. An HLS stream's list comes from its master playlist (an
// automatic entry, then the variants by bandwidth), and a choice restarts the stream limited to
// that variant; any other stream's list is its own video tracks, chosen in place.
//
// Threading: main thread only. A list that arrives for another address than the current
// channel's is dropped.

#include "player/PlayerTrackPicker.h"
#include "player/TrackDescriptions.h"

#include <QUrl>

#include <optional>

class PlayerViewModel;

class VideoTrackPicker : public TrackPicker {
    Q_OBJECT
public:
    VideoTrackPicker(PlayerViewModel* viewModel, QWidget* screen);

    /// Prepares the list for the stream in play: `present` opens the sheet when it has choices,
    /// `showErrors` sets the alert when it has none. The video button passes both, the loading
    /// watcher neither.
    void prepareVideoTracks(bool present, bool showErrors);
    /// A start (true) forgets the prepared list; the end of loading (false) prepares it silently.
    void handleLoadingChange(bool loading);

protected:
    QList<TrackPickerRow> rows() override;
    int rowCount() const override { return int(videoTrackItems.size()); }

private:
    void applyVideoTrackList(const QUrl& key, QList<VideoTrackItem> entries, const std::optional<QString>& noAlternatives);

    PlayerViewModel* viewModel;
    QList<VideoTrackItem> videoTrackItems;
    std::optional<QUrl> preparedVideoTracksURL;
    bool preparedVideoTracksHasAlternatives = false;
    bool isPreparingVideoTracks = false;
    bool pendingVideoTracksPresentation = false;
};
