#include "platform/services/EventUpload.h"

#include "platform/async/MainThread.h"
#include "platform/foundation/WebAddress.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform::services {
namespace {

constexpr int transferTimeoutMs = 60'000;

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
    : endpoint_(isWebAddress(endpoint) ? std::move(endpoint) : QUrl())
    , network_(std::make_unique<QNetworkAccessManager>())
    , context_(std::make_unique<QObject>())
{
    network_->setTransferTimeout(transferTimeoutMs);
}

EventUploader::~EventUploader() = default;

void EventUploader::send(const QString& apiKey, const QString& name, const std::optional<EventParameters>& parameters)
{
    if (endpoint_.isEmpty()) {
        return;
    }
    // A post still queued when the uploader is gone is dropped with its context.
    QMetaObject::invokeMethod(
        context_.get(),
        [this, body = eventJson(apiKey, name, parameters)]() mutable {
            waiting_.push_back(std::move(body));
            if (!isPosting_) {
                startNext();
            }
        },
        Qt::QueuedConnection);
}

void EventUploader::startNext()
{
    if (waiting_.empty()) {
        return;
    }
    QByteArray body = std::move(waiting_.front());
    waiting_.pop_front();
    post(std::move(body), false);
}

void EventUploader::post(QByteArray body, bool isRetry)
{
    isPosting_ = true;
    QNetworkRequest request(endpoint_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network_->post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, context_.get(), [this, reply, body, isRetry] {
        reply->deleteLater();
        isPosting_ = false;
        // A kept-alive connection that the server had just closed: the event never arrived.
        if (reply->error() == QNetworkReply::RemoteHostClosedError && !isRetry) {
            post(body, true);
            return;
        }
        startNext();
    });
}

} // namespace platform::services
