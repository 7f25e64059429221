#pragma once
// Runs one pass over a long range in consecutive slices on the shared pool, one slice per pool
// thread at most, and returns when every slice ran. Results stay in range order when each slice
// writes its own output and the caller joins them in slice order.
//
// Threading: any thread. The calling thread runs slices itself and takes back the helpers that
// no pool thread has started yet, so a pass never waits for a free pool thread: it cannot stall
// when every pool thread is busy, and passes started on pool threads cannot wait for each other.

#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace platform {

/// How many processors a pass takes: all, or all but one when it runs while the main thread
/// draws (a main thread that waits for a processor stalls the screen).
enum class SliceWidth { allProcessors, besideMainThread };

/// How many slices forEachSlice() cuts `count` items into: no slice under `minimumSlice` items,
/// none more than `width` leaves threads for, at least one.
inline qsizetype sliceCount(qsizetype count, qsizetype minimumSlice, SliceWidth width = SliceWidth::allProcessors)
{
    const int processors = QThread::idealThreadCount() - (width == SliceWidth::besideMainThread ? 1 : 0);
    const qsizetype threads = std::max(1, processors);
    return std::clamp<qsizetype>(count / std::max<qsizetype>(minimumSlice, 1), 1, threads);
}

/// Calls fn(slice, begin, end) for each slice [begin, end) of [0, count); slices are numbered from 0
/// in range order. A count below twice `minimumSlice` runs in one call on this thread.
template <typename Fn>
void forEachSlice(qsizetype count, qsizetype minimumSlice, Fn fn, SliceWidth width = SliceWidth::allProcessors)
{
    const qsizetype slices = sliceCount(count, minimumSlice, width);
    if (slices == 1) {
        fn(qsizetype(0), qsizetype(0), count);
        return;
    }
    std::atomic<qsizetype> next = 0;
    auto work = [&fn, &next, count, slices] {
        for (qsizetype slice = next++; slice < slices; slice = next++) {
            fn(slice, count * slice / slices, count * (slice + 1) / slices);
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore finished;
    std::vector<std::unique_ptr<QRunnable>> helpers;
    for (qsizetype i = 1; i < slices; ++i) {
        helpers.emplace_back(QRunnable::create([&work, &finished] {
            work();
            finished.release();
        }));
        helpers.back()->setAutoDelete(false);
        pool->start(helpers.back().get());
    }
    work();
    int running = 0;
    for (const std::unique_ptr<QRunnable>& helper : helpers) {
        if (!pool->tryTake(helper.get())) {
            ++running; // it runs, or ran: it releases once
        }
    }
    finished.acquire(running);
}

} // namespace platform
