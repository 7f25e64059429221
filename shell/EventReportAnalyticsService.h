#pragma once
// The product-analytics back-end: events go to the SDK by their name, with their one parameter,
// unchanged. Threading: any thread.

#include "shell/AnalyticsService.h"

#include <memory>

namespace platform::services {
class ProductAnalytics;
}

class EventReportAnalyticsService final : public AnalyticsService {
public:
    /// Activates `sdk` with `apiKey`. A key the SDK refuses leaves it inactive: the service is
    /// made all the same and its events are dropped.
    EventReportAnalyticsService(std::shared_ptr<platform::services::ProductAnalytics> sdk, const QString& apiKey);

    void logEvent(const QString& name, const std::optional<QString>& parameterKey = std::nullopt,
                  const std::optional<QString>& parameterValue = std::nullopt) override;
    void logError(const std::exception& error) override;

private:
    std::shared_ptr<platform::services::ProductAnalytics> sdk;
};
