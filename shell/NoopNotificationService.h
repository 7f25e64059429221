#pragma once
// The notification permission the program needs: none of its own (programme reminders use the
// platform's notification center directly), so the answer is yes at once, with no prompt.

#include "shell/NotificationService.h"

class NoopNotificationService final : public NotificationService {
public:
    QCoro::Task<bool> requestAuthorization() override;
};
