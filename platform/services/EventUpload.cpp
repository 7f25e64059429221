#include "platform/services/EventUpload.h"

#include "platform/async/MainThread.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace platform::services {
namespace {

constexpr int transferTimeoutMs = 60'000;

bool isHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QByteArray eventJson(const QString& apiKey, const QString& name, const std::optional<EventParameters>& parameters)
{
    QJsonObject event;
    event.insert(QStringLiteral("apiKey"), apiKey);
    event.insert(QStringLiteral("event"), name);
    if (parameters) {
        QJsonObject values;
        for (auto it = parameters->cbegin(); it != parameters->cend(); ++it) {
            values.insert(it.key(), it.value());
        }
        event.insert(QStringLiteral("parameters"), values);
    }
    event.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

} // namespace

EventUploader::EventUploader(QUrl endpoint)
    : endpoint_(isHttp(endpoint) ? std::move(endpoint) : QUrl())
    , network_(std::make_unique<QNetworkAccessManager>())
{
    network_->setTransferTimeout(transferTimeoutMs);
}

EventUploader::~EventUploader() = default;

void EventUploader::send(const QString& apiKey, const QString& name, const std::optional<EventParameters>& parameters)
{
    if (endpoint_.isEmpty()) {
        return;
    }
    QByteArray body = eventJson(apiKey, name, parameters);
    // The manager is the context: a post still queued when it is gone is dropped with it.
    QMetaObject::invokeMethod(
        network_.get(),
        [network = network_.get(), endpoint = endpoint_, body = std::move(body)] {
            QNetworkRequest request(endpoint);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            QNetworkReply* reply = network->post(request, body);
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        },
        Qt::QueuedConnection);
}

} // namespace platform::services
