#pragma once
// The current time, behind an interface so that schedules can be tested with a clock of their own.
// Any thread.

#include <QDateTime>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    /// The present moment (its time spec is the clock's choice; compare, do not print).
    virtual QDateTime now() const = 0;

    /// The system's clock.
    static const Clock& system();
};

} // namespace platform
