#pragma once
// Usage analytics. Calls are synchronous, never fail, and may be made from any thread.
// The service removes credentials from every value before any back-end sees it.

#include <QString>

#include <exception>
#include <optional>

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    /// The event carries a parameter only when both key and value are present.
    virtual void logEvent(const QString& name, const std::optional<QString>& parameterKey = std::nullopt,
                          const std::optional<QString>& parameterValue = std::nullopt) = 0;
    /// Sent as the event "error" with the parameter "message": the error's description.
    virtual void logError(const std::exception& error) = 0;
};
