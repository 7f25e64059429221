#pragma once
// The player's telemetry over the analytics service.
//
// An error goes out as its event with the one parameter "message": the error text, then " | " and
// the stream's address when there is one. Both are cleaned of credentials here (Xtream Codes stream
// addresses carry them in their path), whatever analytics service receives them; the error text
// comes first so that it survives the measurement back-end's 100-character cut.

#include "player/PlayerTelemetry.h"

#include <memory>

class AnalyticsService;

class AnalyticsPlayerTelemetry final : public PlayerTelemetry {
public:
    explicit AnalyticsPlayerTelemetry(std::shared_ptr<AnalyticsService> analytics);

    void track(const QString& eventName) override;
    void trackError(const QString& eventName, const QString& streamUrl, const QString& errorText) override;

private:
    std::shared_ptr<AnalyticsService> analytics;
};
