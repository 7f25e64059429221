#pragma once
// Time for main-thread timers: the steady clock that waits, so that tests can move it on by hand.
// (What time of day it is, for schedules by date, is platform::WallClock.)
//
// Threading: a clock is used on one thread with an event loop (the main thread in the program); its
// calls run on that thread, never inside callAfter().

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Clock {
public:
    using Duration = std::chrono::milliseconds;

    /// A scheduled call: destroying it cancels the call if it has not run yet.
    class Pending {
    public:
        virtual ~Pending() = default;
    };

    virtual ~Clock() = default;

    /// Steady time since an arbitrary start.
    virtual Duration now() const = 0;
    /// Runs `callback` once `delay` has passed, unless the returned handle goes first. Returns at once.
    [[nodiscard]] virtual std::unique_ptr<Pending> callAfter(Duration delay, std::function<void()> callback) = 0;

    /// The real clock: the event loop's precise timers.
    static Clock& system();
};

/// A clock that stands still until advance() moves it: for tests of a 4 s toast or a 30 s wait.
class ManualClock : public Clock {
public:
    Duration now() const override { return now_; }
    std::unique_ptr<Pending> callAfter(Duration delay, std::function<void()> callback) override;

    /// Moves the time on by `step`, running every call that falls due on the way, each at its own time
    /// (ties in the order they were scheduled), also calls that those calls schedule within the step.
    void advance(Duration step);
    /// Calls scheduled and neither run nor cancelled.
    int pendingCount() const;

private:
    struct Entry {
        Duration due;
        std::uint64_t order;
        std::function<void()> callback;
        bool cancelled = false;
    };
    class ManualPending;

    Duration now_{0};
    std::uint64_t nextOrder_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
};

} // namespace platform
