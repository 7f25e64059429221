#pragma once
// Stand-in for an app-measurement SDK: events by name with an optional dictionary of text
// parameters, sent through EventUploader (its header documents the JSON) to the SDK's endpoint.
// The SDK takes names and values as given; callers keep to its naming rules.
//
// Threading: construct and configure on the main thread; log from any thread. Events logged
// before configure() are dropped.

#include "platform/services/EventUpload.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <optional>

namespace platform::services {

class AppMeasurement {
public:
    AppMeasurement(QUrl endpoint, QString apiKey);

    /// Makes the SDK ready; later calls do nothing.
    void configure();
    bool isConfigured() const;

    void logEvent(const QString& name, const std::optional<EventParameters>& parameters);

private:
    EventUploader uploader_;
    const QString apiKey_;
    std::atomic<bool> configured_{false};
};

} // namespace platform::services
