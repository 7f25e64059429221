#pragma once
// Named notices, posted from any thread, delivered to observers on their own threads.
//
// Threading: every call may come from any thread. An observer names a context object: its handler
// runs later on the context's thread, in that thread's event loop, never inside post(). Observers
// do not own their context: once the context is destroyed, the observer is dropped and gets
// nothing more, including notices posted but not yet delivered. A removed observer also gets
// nothing more. Notices carry a name and user information only (no sender object).

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

struct Notification {
    QString name;
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    /// Identifies one observer for removeObserver(); a default token identifies none.
    class Token {
    public:
        Token() = default;
        bool isValid() const { return id != 0; }

    private:
        friend class NotificationCenter;
        explicit Token(quint64 id) : id(id) {}
        quint64 id = 0;
    };

    /// The program's center.
    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    /// Calls `handler` on `context`'s thread for every later notice named `name`, until the
    /// observer is removed or `context` is destroyed. `context` must not be null.
    Token addObserver(const QString& name, QObject* context, Handler handler);
    /// Stops the observer at once; an unknown or already removed token is no change.
    void removeObserver(Token token);
    /// Queues the notice for every observer of `name`; returns at once.
    void post(const QString& name, const QVariantMap& userInfo = {});

    /// An observer that is removed when this value goes (or is assigned over). Move-only; the
    /// center must outlive it.
    class Observation {
    public:
        Observation() = default;
        Observation(NotificationCenter& center, Token token) : center_(&center), token_(token) {}
        ~Observation() { reset(); }
        Observation(Observation&& other) noexcept : center_(other.center_), token_(other.token_) { other.center_ = nullptr; }
        Observation& operator=(Observation&& other) noexcept
        {
            if (this != &other) {
                reset();
                center_ = other.center_;
                token_ = other.token_;
                other.center_ = nullptr;
            }
            return *this;
        }
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        /// Removes the observer now; no change when it is gone already.
        void reset()
        {
            if (center_) {
                center_->removeObserver(token_);
                center_ = nullptr;
            }
        }
        bool isActive() const { return center_ != nullptr; }

    private:
        NotificationCenter* center_ = nullptr;
        Token token_;
    };

    /// addObserver() whose observer lives as long as the returned value (and `context`).
    [[nodiscard]] Observation observe(const QString& name, QObject* context, Handler handler)
    {
        return Observation(*this, addObserver(name, context, std::move(handler)));
    }

private:
    struct Observers;
    std::shared_ptr<Observers> observers;
};

} // namespace platform
