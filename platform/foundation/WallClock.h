#pragma once
// The calendar time, behind an interface so that schedules by date can be tested with a clock of
// their own. (platform::Clock of async is the steady time of timers.)
// Any thread.

#include <QDateTime>

namespace platform {

class WallClock {
public:
    virtual ~WallClock() = default;
    /// The present moment (its time zone kind is the clock's choice; compare, do not print).
    virtual QDateTime now() const = 0;

    /// The system's clock.
    static const WallClock& system();
};

} // namespace platform
