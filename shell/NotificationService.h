#pragma once

#include <QCoroTask>

/// Notification permission. Never fails.
class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual QCoro::Task<bool> requestAuthorization() = 0;
};
