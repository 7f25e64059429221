#pragma once
// Stopping a network reply. Header only, for the targets that link Qt Network. Main thread (the
// reply's).

#include <QNetworkReply>

namespace platform {

/// Aborts `reply` unless it has failed or finished already. A failed reply finishes on its own a
/// moment later; aborting it in between sets a second error, which Qt reports on the console
/// ("this method must only be called once"). An abort that runs later than it was asked for (posted,
/// on a timer, when its owner goes) meets such replies.
inline void abortUnlessEnded(QNetworkReply& reply)
{
    if (!reply.isFinished() && reply.error() == QNetworkReply::NoError) {
        reply.abort();
    }
}

} // namespace platform
