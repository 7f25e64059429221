#pragma once
// The app-measurement back-end: names and keys follow the SDK's naming rule, values and error
// descriptions are cut to 100 characters. Threading: any thread.

#include "shell/AnalyticsService.h"

#include <memory>

namespace platform::services {
class AppMeasurement;
}

class MeasurementAnalyticsService final : public AnalyticsService {
public:
    explicit MeasurementAnalyticsService(std::shared_ptr<platform::services::AppMeasurement> sdk);

    void logEvent(const QString& name, const std::optional<QString>& parameterKey = std::nullopt,
                  const std::optional<QString>& parameterValue = std::nullopt) override;
    void logError(const std::exception& error) override;

    /// The SDK's naming rule: only letters and numbers of any script and "_" stay, in order; then
    /// the first 40 characters; `fallback` when nothing is left. Characters are counted as the user
    /// sees them (a letter with its combining marks is one).
    static QString sanitized(const QString& text, const QString& fallback);
    /// The first 100 characters of `text`, counted as the user sees them.
    static QString cutValue(const QString& text);

private:
    std::shared_ptr<platform::services::AppMeasurement> sdk;
};
