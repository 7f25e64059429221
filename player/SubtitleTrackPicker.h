#pragma once
// The subtitle picker: an "off" row, then the stream's subtitle tracks in a sheet, the one shown
// marked (the "off" row when none is), a choice switching to it; an alert when the stream has no
// subtitles. The rows are read again at every tap.
//
// Threading: main thread only.

#include "platform/media/MediaPlayer.h"
#include "player/PlayerTrackPicker.h"

class PlayerViewModel;

class SubtitleTrackPicker : public TrackPicker {
    Q_OBJECT
public:
    SubtitleTrackPicker(PlayerViewModel* viewModel, QWidget* screen);

    /// The subtitles button: reads the tracks, then shows the sheet or the alert.
    void loadSubtitleTracks();

protected:
    QList<TrackPickerRow> rows() override;
    int rowCount() const override { return int(subtitleTrackItems.size()) + 1; } // and "off"

private:
    /// Shows `trackId` ("no": none) and closes the sheet.
    void selectSubtitleTrack(const QString& trackId);

    PlayerViewModel* viewModel;
    QList<platform::media::MediaTrack> subtitleTrackItems;
};
