#pragma once
// The pending notification requests, kept in one JSON file so that they survive the program.
//
// Threading: not thread-safe; the notification center calls it on the main thread. Writes are
// atomic (a temporary file renamed over the old one), so a crash never leaves half a file.
//
// File: {"pending": [{"identifier", "title", "body", "sound", "userInfo", "trigger": {"year",
// "month", "day", "hour", "minute"}, "lateDeliveryDeadline": seconds since 1970 (absent: none)}]}.

#include "platform/notifications/NotificationRequest.h"

#include <QList>
#include <QString>

namespace platform::notifications {

class PendingRequestStore {
public:
    explicit PendingRequestStore(QString filePath);

    const QString& filePath() const { return filePath_; }

    /// The stored requests. A missing file is an empty list; a file that does not read as this
    /// format is moved aside to "<file>.corrupt" (with a warning) and also reads as empty. Entries
    /// without an identifier or with a trigger that names no day are skipped.
    QList<NotificationRequest> load();
    /// Replaces the file with `requests`; false when it could not be written (the old file stays).
    bool save(const QList<NotificationRequest>& requests);

private:
    QString filePath_;
};

} // namespace platform::notifications
