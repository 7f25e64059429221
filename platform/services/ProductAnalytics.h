#pragma once
// Stand-in for a product-analytics SDK: events by name, optionally with text parameters, sent
// through EventUploader (its header documents the JSON) to the SDK's endpoint.
//
// Threading: construct, configure and activate on the main thread; report from any thread.
// Events reported before activation, or after an activation with a refused key, are dropped.

#include "platform/services/EventUpload.h"

#include <QString>
#include <QUrl>

#include <mutex>
#include <optional>

namespace platform::services {

class ProductAnalytics {
public:
    struct Configuration {
        QString apiKey;
    };

    /// A configuration for `apiKey`, or none when the SDK refuses the key: it takes only a UUID
    /// text of 36 characters (8-4-4-4-12 hexadecimal digits).
    static std::optional<Configuration> makeConfiguration(const QString& apiKey);

    explicit ProductAnalytics(QUrl endpoint);

    /// Starts reporting with `configuration`. Only the first activation counts.
    void activate(const Configuration& configuration);
    bool isActivated() const;

    void reportEvent(const QString& name);
    void reportEvent(const QString& name, const EventParameters& parameters);

private:
    void report(const QString& name, const std::optional<EventParameters>& parameters);

    EventUploader uploader_;
    mutable std::mutex mutex_;
    std::optional<Configuration> configuration_; // guarded by mutex_
};

} // namespace platform::services
