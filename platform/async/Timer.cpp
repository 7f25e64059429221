#include "platform/async/Timer.h"

#include <QTimer>

#include <coroutine>

namespace platform {

Timer::Timer(QObject* owner) : owner_(owner) {}

Timer::~Timer() = default;

void Timer::start(Clock::Duration delay, std::function<void()> action, Clock& clock)
{
    pending_ = clock.callAfter(delay, [this, action = std::move(action)] {
        // The handle goes before the action runs, so the action may start the timer again.
        auto done = std::move(pending_);
        if (owner_) {
            action();
        }
    });
}

void Timer::cancel()
{
    pending_.reset();
}

namespace {

struct SleepState {
    std::coroutine_handle<> handle;
    std::unique_ptr<Clock::Pending> pending;
    QMetaObject::Connection ownerGone;
    bool finished = false;
    bool elapsed = false;
};

void finish(const std::weak_ptr<SleepState>& weak, bool elapsed)
{
    const std::shared_ptr<SleepState> state = weak.lock(); // kept alive while the coroutine runs on
    if (!state || state->finished) {
        return;
    }
    state->finished = true;
    state->elapsed = elapsed;
    QObject::disconnect(state->ownerGone);
    state->handle.resume();
}

class SleepAwaiter {
public:
    SleepAwaiter(QObject* owner, Clock::Duration delay, Clock& clock) : owner_(owner), delay_(delay), clock_(clock) {}

    bool await_ready() const noexcept { return owner_.isNull(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        state_ = std::make_shared<SleepState>();
        state_->handle = handle;
        const std::weak_ptr<SleepState> weak = state_;
        state_->pending = clock_.callAfter(delay_, [weak] { finish(weak, true); });
        state_->ownerGone = QObject::connect(owner_, &QObject::destroyed, [weak] {
            if (auto state = weak.lock()) {
                state->pending.reset(); // the owner is gone: the time no longer counts
            }
            // Not inside the owner's destructor: the awaiting code resumes on the next turn.
            QTimer::singleShot(0, [weak] { finish(weak, false); });
        });
    }

    bool await_resume() const noexcept { return state_ && state_->elapsed; }

private:
    QPointer<QObject> owner_;
    Clock::Duration delay_;
    Clock& clock_;
    std::shared_ptr<SleepState> state_;
};

} // namespace

QCoro::Task<bool> sleepFor(QObject* owner, Clock::Duration delay, Clock& clock)
{
    if (owner == nullptr) {
        co_return false;
    }
    co_return co_await SleepAwaiter(owner, delay, clock);
}

} // namespace platform
