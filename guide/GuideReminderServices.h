#pragma once
// What the guide's screens schedule reminders with and read the time of day from: the program's
// notification center and the system's wall clock unless a test hands in its own.

namespace platform {
class WallClock;
}
namespace platform::notifications {
class UserNotificationCenter;
}

struct GuideReminderServices {
    platform::notifications::UserNotificationCenter* center = nullptr; // null: the program's own
    const platform::WallClock* clock = nullptr;                         // null: the system's

    platform::notifications::UserNotificationCenter& notificationCenter() const;
    const platform::WallClock& wallClock() const;
};
