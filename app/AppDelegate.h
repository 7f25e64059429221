#pragma once
// The program's launch callback and the handler of taps on delivered reminders.
// Main thread only.

#include "shell/NotificationNames.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace platform {
class UserDefaults;
}
namespace platform::notifications {
class UserNotificationCenter;
}

class AppDelegate {
public:
    struct NotificationPayload {
        QString streamUrl;
        QString channelName;
    };

    /// The last usable tap, held until the main screen takes it. Main thread only.
    static std::optional<NotificationPayload> pendingNotificationPayload;

    /// `standard` is the program's user-defaults store, `notificationCenter` the center whose taps
    /// it handles (tests hand in their own; none: no taps).
    explicit AppDelegate(platform::UserDefaults& standard,
                         platform::notifications::UserNotificationCenter* notificationCenter = nullptr);

    /// Becomes the notification center's delegate and lets it deliver (reminders missed while the
    /// program was closed come now); copies a stored, non-empty "appLanguageCode" into the
    /// preferred-language list. Always true.
    bool applicationDidFinishLaunching();

    /// A tap on a delivered notification: with a text "streamUrl" that is not empty and a text
    /// "channelName", holds the pair and posts "openChannelFromNotification"; otherwise nothing.
    /// Calls `completionHandler` once in every case, after the rest.
    void didReceiveNotificationResponse(const QVariantMap& userInfo, const std::function<void()>& completionHandler);

private:
    platform::UserDefaults& standard;
    platform::notifications::UserNotificationCenter* notificationCenter;
};

/// The (streamUrl, channelName) pair of a notice's user info; none unless both are texts and the
/// address is not empty.
std::optional<AppDelegate::NotificationPayload> notificationPayload(const QVariantMap& userInfo);
