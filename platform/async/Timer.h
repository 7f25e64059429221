#pragma once
// Main-thread timers owned by a screen: a single-shot call that a new start cancels and replaces (the
// player's unlock button, the gesture HUD, a toast, the review wait), and a delay that a coroutine awaits
// and that ends early when its owner goes.
//
// Threading: main thread only (any thread with an event loop; calls come back on it). Time comes from a
// Clock: the real one unless one is given. Screens pass the clock of their window's environment
// (platform::ui::Environment::clock), so that a test of a 30 s wait moves a ManualClock instead.

#include "platform/async/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace platform {

/// One pending call at a time. Usually a member of its owner, so that it goes with it.
class Timer {
public:
    /// No call runs once `owner` is destroyed.
    explicit Timer(QObject* owner);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    /// Cancels a pending call.
    ~Timer();

    /// Calls `action` once `delay` has passed on `clock`. A call still pending is cancelled first: the new
    /// one replaces it. `action` may start the timer again. Returns at once.
    void start(Clock::Duration delay, std::function<void()> action, Clock& clock = Clock::system());
    /// Drops the pending call, if any; it never runs.
    void cancel();
    /// A call is pending.
    bool isActive() const { return pending_ != nullptr; }

private:
    QPointer<QObject> owner_;
    std::unique_ptr<Clock::Pending> pending_;
};

/// Waits `delay` on `clock`, then completes with true. When `owner` is destroyed first it completes with
/// false on the next turn of the event loop, without waiting out the delay (at once when `owner` is null or
/// already gone): the awaiting code must then touch nothing of the owner. Never throws.
QCoro::Task<bool> sleepFor(QObject* owner, Clock::Duration delay, Clock& clock = Clock::system());

} // namespace platform
