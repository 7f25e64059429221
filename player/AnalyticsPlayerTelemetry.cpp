#include "player/AnalyticsPlayerTelemetry.h"

#include "shell/AnalyticsService.h"
#include "platform/foundation/Redaction.h"

AnalyticsPlayerTelemetry::AnalyticsPlayerTelemetry(std::shared_ptr<AnalyticsService> analytics)
    : analytics(std::move(analytics))
{
}

void AnalyticsPlayerTelemetry::track(const QString& eventName)
{
    analytics->logEvent(eventName);
}

void AnalyticsPlayerTelemetry::trackError(const QString& eventName, const QString& streamUrl, const QString& errorText)
{
    // Cleaned apart: a credential at the end of the error text cannot run into the address.
    const QString text = platform::redactedUrl(errorText);
    const QString message = streamUrl.isEmpty() ? text : text + QStringLiteral(" | ") + platform::redactedUrl(streamUrl);
    analytics->logEvent(eventName, QStringLiteral("message"), message);
}
