#pragma once
// The analytics service the program uses: every call goes to each back-end in turn, in list order,
// each after the previous one has returned. Before any back-end sees it, every parameter value and
// every error description is passed through platform::redactedUrl, so that no address carries a
// user name or password to a back-end. Names and keys are the senders' own constants and pass as
// they are. Threading: any thread; the back-ends carry their own rules.

#include "shell/AnalyticsService.h"

#include <QList>

#include <memory>

class CompositeAnalyticsService final : public AnalyticsService {
public:
    explicit CompositeAnalyticsService(QList<std::shared_ptr<AnalyticsService>> children);

    void logEvent(const QString& name, const std::optional<QString>& parameterKey = std::nullopt,
                  const std::optional<QString>& parameterValue = std::nullopt) override;
    void logError(const std::exception& error) override;

private:
    const QList<std::shared_ptr<AnalyticsService>> children;
};
