#pragma once
// A value made on the shared pool after its owner is already in use, and waited for where it is
// first needed: a list can show its rows while what only its search reads is still being made.
//
// Threading: get() from any thread. A value whose work no pool thread has started yet is made on
// the waiting thread itself, so waiting never depends on a free pool thread. Copies share the one
// value.

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <utility>

namespace platform {

template <typename T>
class PoolValue {
public:
    /// A value that is there already.
    static PoolValue ready(T value)
    {
        PoolValue made;
        made.value_ = QtFuture::makeReadyFuture(std::make_shared<const T>(std::move(value)));
        return made;
    }

    /// Starts `fn` on the shared pool; its result is the value. What `fn` reads must stay as it is
    /// until the value is made.
    template <typename Fn>
    static PoolValue start(Fn fn)
    {
        PoolValue made;
        made.value_ = QtConcurrent::run(QThreadPool::globalInstance(),
                                        [fn = std::move(fn)]() mutable { return std::make_shared<const T>(fn()); });
        return made;
    }

    bool isValid() const { return value_.isValid(); }
    bool isReady() const { return value_.isFinished(); }

    /// The value; waits while it is being made.
    const T& get() const { return *value_.result(); }

private:
    QFuture<std::shared_ptr<const T>> value_;
};

} // namespace platform
