#pragma once
// Runs one pass over a long range in consecutive slices on the shared pool, one slice per pool
// thread at most, and returns when every slice ran. Results stay in range order when each slice
// writes its own output and the caller joins them in slice order.
//
// Threading: any thread. The calling thread runs slices itself while it waits, so calling from a
// pool thread (an index built in the background) or from the main thread (a search) never waits
// for a free pool thread.

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <vector>

namespace platform {

/// How many slices forEachSlice() cuts `count` items into: no slice under `minimumSlice` items,
/// none more than the pool has threads, at least one.
inline qsizetype sliceCount(qsizetype count, qsizetype minimumSlice)
{
    const qsizetype threads = std::max(1, QThread::idealThreadCount());
    return std::clamp<qsizetype>(count / std::max<qsizetype>(minimumSlice, 1), 1, threads);
}

/// Calls fn(slice, begin, end) for each slice [begin, end) of [0, count); slices are numbered from 0
/// in range order. A count below twice `minimumSlice` runs in one call on this thread.
template <typename Fn>
void forEachSlice(qsizetype count, qsizetype minimumSlice, Fn fn)
{
    const qsizetype slices = sliceCount(count, minimumSlice);
    if (slices == 1) {
        fn(qsizetype(0), qsizetype(0), count);
        return;
    }
    std::vector<qsizetype> numbers(static_cast<size_t>(slices));
    std::iota(numbers.begin(), numbers.end(), 0);
    QtConcurrent::blockingMap(numbers, [&fn, count, slices](qsizetype& slice) {
        fn(slice, count * slice / slices, count * (slice + 1) / slices);
    });
}

} // namespace platform
