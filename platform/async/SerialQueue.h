#pragma once
// A synchronous serial runner: one block at a time, on the caller's thread.
//
// Threading: any thread may call sync(); it blocks until every earlier block has finished, then
// runs the block on the calling thread. A block that calls sync() again on the same queue runs the
// inner block at once, inside the outer one: that is how a transaction keeps the queue for all of
// its statements while its statements still go through the queue.

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <type_traits>

namespace platform {

class SerialQueue {
public:
    explicit SerialQueue(QString label) : label_(std::move(label)) {}
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }

    /// Runs `block` with the queue held and returns its result; exceptions pass through and
    /// release the queue. Blocks the caller while another thread holds the queue.
    template <typename Block>
    auto sync(Block&& block) -> std::invoke_result_t<Block&>
    {
        if (holder_.load(std::memory_order_acquire) == std::this_thread::get_id()) {
            return block();
        }
        std::lock_guard lock(mutex_);
        holder_.store(std::this_thread::get_id(), std::memory_order_release);
        struct Release {
            std::atomic<std::thread::id>& holder;
            ~Release() { holder.store(std::thread::id(), std::memory_order_release); }
        } release{holder_};
        return block();
    }

    /// Whether the calling thread is inside a block of this queue.
    bool isHeldByCurrentThread() const
    {
        return holder_.load(std::memory_order_acquire) == std::this_thread::get_id();
    }

private:
    QString label_;
    std::mutex mutex_;
    std::atomic<std::thread::id> holder_{};
};

} // namespace platform
