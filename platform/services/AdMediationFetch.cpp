#include "AdMediationFetch.h"

#include "AdMediationFeed.h"
#include "platform/foundation/WebAddress.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

#include <chrono>

namespace platform::services {

namespace {

constexpr std::chrono::seconds requestTimeout{30};

QNetworkReply* get(QNetworkAccessManager& network, const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(requestTimeout).count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return network.get(request);
}

// The body of a finished reply, or an error text.
QString replyError(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        return reply->errorString();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        return QStringLiteral("The ad feed answered with status %1").arg(status);
    }
    return {};
}

} // namespace

void fetchAdFeed(QNetworkAccessManager& network, const AdMediationConfiguration& configuration, const QString& format,
    QObject* context, std::function<void(const QByteArray& body, const QString& error)> done)
{
    if (!configuration.isUsable()) {
        QMetaObject::invokeMethod(context, [done = std::move(done)] {
            done({}, QStringLiteral("The ad feed is not configured"));
        }, Qt::QueuedConnection);
        return;
    }
    QUrl url = configuration.feedUrl;
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("account"), configuration.accountId);
    query.addQueryItem(QStringLiteral("format"), format);
    url.setQuery(query);
    QNetworkReply* reply = get(network, url);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        reply->deleteLater();
        const QString error = replyError(reply);
        done(error.isEmpty() ? reply->readAll() : QByteArray(), error);
    });
}

void fetchAdImage(QNetworkAccessManager& network, const QUrl& url, QObject* context,
    std::function<void(const QImage& image)> done)
{
    if (!isWebAddress(url)) {
        return;
    }
    QNetworkReply* reply = get(network, url);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        reply->deleteLater();
        done(replyError(reply).isEmpty() ? QImage::fromData(reply->readAll()) : QImage());
    });
}

} // namespace platform::services
