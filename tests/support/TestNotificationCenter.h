#pragma once
// The notification center a test schedules with: its requests in a file of the test's directory,
// the service reached over the test's private bus with a short time limit.

#include "PrivateBus.h"
#include "TempDir.h"
#include "platform/notifications/UserNotificationCenter.h"

#include <chrono>
#include <memory>

inline std::unique_ptr<platform::notifications::UserNotificationCenter>
makeTestNotificationCenter(const TempDir& directory, PrivateBus& bus, const platform::WallClock& clock)
{
    platform::notifications::UserNotificationCenter::Settings settings;
    settings.storageFile = directory.file(QStringLiteral("UserNotifications.json"));
    settings.applicationName = QStringLiteral("vexa");
    settings.serviceTimeout = std::chrono::milliseconds(500);
    return std::make_unique<platform::notifications::UserNotificationCenter>(settings, bus.connect(), clock);
}
