#pragma once
// Hops to the main thread.
//
// Threading: callable from any thread; `fn` runs later on the thread of QCoreApplication, in its
// event loop, never inside this call.

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace platform {

/// Queues `fn` on the main thread's event loop and returns at once.
template <typename Fn>
void postToMainThread(Fn&& fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Fn>(fn), Qt::QueuedConnection);
}

} // namespace platform
