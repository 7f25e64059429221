// Target: from play() to the first decoded frame ("playback-restart") of the loopback VOD HLS
// fixture, the playback engine takes at most 1.2 times what a bare libmpv handle with the same
// options takes. Both run in one program, alternately, against one server; neither draws or plays
// sound. The engine's time includes its hop to the pool and the events' hop to the main thread.

#include "bench/MediaFixtureServer.h"
#include "platform/async/WaitForTask.h"
#include "player/AVPlaybackEngine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <mpv/client.h>

#include <chrono>
#include <clocale>
#include <memory>

using platform::media::MediaPlayer;

namespace {

constexpr int iterations = 40;

MediaFixtureServer& fixtures()
{
    static MediaFixtureServer server(MediaFixtureServer::Mounts{{"/media", VEXA_MEDIA_FIXTURES}});
    return server;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void engineOpenToFirstFrame(benchmark::State& state)
{
    AVPlaybackEngine engine(MediaPlayer::VideoOutput::none, MediaPlayer::AudioOutput::none);
    const QString address = fixtures().url(QStringLiteral("/media/vod/index.m3u8"));
    for (auto _ : state) {
        QEventLoop loop;
        const auto restarted =
            QObject::connect(&engine.avPlayer(), &MediaPlayer::playbackRestarted, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        const Clock::time_point start = Clock::now();
        platform::waitForTask(engine.play(address));
        loop.exec();
        state.SetIterationTime(secondsSince(start));
        QObject::disconnect(restarted);
        engine.stop();
    }
}
BENCHMARK(engineOpenToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(iterations);

void bareLibmpvOpenToFirstFrame(benchmark::State& state)
{
    mpv_handle* handle = mpv_create();
    for (const auto& [name, value] :
         MediaPlayer::startOptions(MediaPlayer::VideoOutput::none, MediaPlayer::AudioOutput::none)) {
        mpv_set_option_string(handle, name.constData(), value.constData());
    }
    mpv_initialize(handle);
    const QByteArray address = fixtures().url(QStringLiteral("/media/vod/index.m3u8")).toUtf8();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const char* load[] = {"loadfile", address.constData(), "replace", nullptr};
        mpv_command(handle, load);
        for (;;) {
            const mpv_event* event = mpv_wait_event(handle, 10);
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART || event->event_id == MPV_EVENT_NONE) {
                break;
            }
        }
        state.SetIterationTime(secondsSince(start));
        const char* stop[] = {"stop", nullptr};
        mpv_command(handle, stop);
        for (;;) { // back to idle before the next open
            const mpv_event* event = mpv_wait_event(handle, 10);
            if (event->event_id == MPV_EVENT_IDLE || event->event_id == MPV_EVENT_NONE) {
                break;
            }
        }
    }
    mpv_terminate_destroy(handle);
}
BENCHMARK(bareLibmpvOpenToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(iterations);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // libmpv needs it; QCoreApplication has just set the user's
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
