#pragma once
// What the player tests share: an engine that decodes without a display or a sound card, and
// waiting for the media engine under a time limit.

#include "player/AVPlaybackEngine.h"

#include <QTest>

#include <memory>

inline std::unique_ptr<AVPlaybackEngine> makeHeadlessEngine()
{
    return std::make_unique<AVPlaybackEngine>(platform::media::MediaPlayer::VideoOutput::none,
                                              platform::media::MediaPlayer::AudioOutput::none);
}

/// Runs the event loop until `condition` holds; false after 20 s.
template <typename Condition>
bool waitUntil(Condition condition)
{
    return QTest::qWaitFor(condition, 20000);
}
