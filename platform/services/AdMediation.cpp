#include "AdMediation.h"

#include "AdMediationFeed.h"

#include <QThreadPool>

#include <algorithm>

namespace platform::services {

bool AdMediationConfiguration::isUsable() const
{
    return !accountId.isEmpty() && std::all_of(accountId.begin(), accountId.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }) && isWebAddress(feedUrl);
}

void startAdMediation(const AdMediationConfiguration& configuration, AdMediationStartCompletion completion)
{
    AdMediationInitialConfiguration result;
    if (configuration.feedUrl.isEmpty()) {
        result.errorText = QStringLiteral("No ad feed address is set: house ads are switched off");
    } else if (!configuration.isUsable()) {
        result.errorText = QStringLiteral("The ad account id must be decimal digits and the feed address http or https");
    }
    // Like a real SDK, the answer never comes inside the call.
    QThreadPool::globalInstance()->start([completion = std::move(completion), result] { completion(result); });
}

QSize adaptiveBannerSize(int maxWidth)
{
    return QSize(std::max(maxWidth, 0), 50);
}

} // namespace platform::services
