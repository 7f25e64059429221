#pragma once
// A local notification to deliver later: what it shows, what a tap hands back, and when it comes.
// Plain values; any thread.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace platform::notifications {

/// A calendar moment to the minute, read in the time zone that is current when it is checked.
struct DateComponents {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;

    /// The components of `moment` in the current time zone (seconds dropped).
    static DateComponents of(const QDateTime& moment);
    /// The start of this minute in the current time zone; invalid for components that name no day.
    QDateTime date() const;

    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

struct NotificationContent {
    QString title;
    QString body;
    bool playsDefaultSound = true;
    /// Handed back on a tap. Only texts, numbers, booleans and lists or maps of them are kept.
    QVariantMap userInfo;

    friend bool operator==(const NotificationContent&, const NotificationContent&) = default;
};

struct NotificationRequest {
    /// A request with the identifier of a pending one replaces it.
    QString identifier;
    NotificationContent content;
    /// Delivered once, at the start of this minute (not repeating).
    DateComponents trigger;
    /// When the program was not running at the trigger, the request is still delivered at the next
    /// start while the present is before this moment, and dropped otherwise. None: always delivered.
    std::optional<QDateTime> lateDeliveryDeadline;

    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

} // namespace platform::notifications
