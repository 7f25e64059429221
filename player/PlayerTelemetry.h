#pragma once
// What the player reports about playback. Calls are synchronous and never fail.

#include <QString>

class PlayerTelemetry {
public:
    virtual ~PlayerTelemetry() = default;

    /// "play_channel", "change_video_aspect", "try_use_airplay", "favorite_toggle_error".
    virtual void track(const QString& eventName) = 0;
    /// "playback_error", "play_direct_error": the failed stream's address ("" when no channel is
    /// current) and the error's text.
    virtual void trackError(const QString& eventName, const QString& streamUrl, const QString& errorText) = 0;
};
