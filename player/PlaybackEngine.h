#pragma once
// The player's only contact with the media engine. Main thread.

#include <QCoroTask>
#include <QString>

class PlaybackEngine {
public:
    virtual ~PlaybackEngine() = default;

    /// Attaches a new item for `streamUrl` and starts it; completes once the item is handed to the
    /// media engine (whether it loads is reported by the item's status). Throws DomainError::validation
    /// with "error.invalid_stream_url" for a text that is no playable address; the item in play,
    /// if any, keeps playing then.
    virtual QCoro::Task<void> play(QString streamUrl) = 0;
    /// Pauses; the item stays attached.
    virtual void pause() = 0;
    /// Pauses and drops the item; also cancels a play() still under way.
    virtual void stop() = 0;
    /// Playing, not paused and not waiting for data.
    virtual bool isPlaying() const = 0;
};
