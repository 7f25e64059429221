#include "net/URLSessionNetworkClient.h"

#include "core/DomainError.h"
#include "net/ConsoleLine.h"
#include "net/DownloadProgress.h"
#include "net/TextDecoding.h"
#include "platform/async/Background.h"
#include "platform/foundation/Redaction.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <coroutine>
#include <memory>

const char* const URLSessionNetworkClient::userAgent =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.0 Mobile/15E148 Safari/604.1";

namespace {

// An announced length reserves at most this much up front; the rest grows as bytes arrive, so a
// server that announces a terabyte cannot exhaust memory before sending anything.
constexpr qint64 maximumReservation = 64 * 1024 * 1024;

constexpr const char* redirectRefusedProperty = "vexaRedirectRefused";

// The program's one access manager, parented to the application so that it lives as long.
QNetworkAccessManager& sharedAccessManager()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return *manager;
}

bool isHttpScheme(const QUrl& url)
{
    return url.scheme() == u"http" || url.scheme() == u"https";
}

void requireSupportedScheme(const QUrl& url)
{
    if (!isHttpScheme(url) && !url.isLocalFile()) {
        throw NetworkError(QNetworkReply::ProtocolUnknownError, QStringLiteral("Unsupported URL"));
    }
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (!reply->isFinished()) {
            reply->abort();
        }
        reply->deleteLater();
    }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

ReplyPointer send(const QUrl& url, bool head, std::chrono::milliseconds transferTimeout)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", URLSessionNetworkClient::userAgent);
    request.setTransferTimeout(int(transferTimeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkAccessManager& manager = sharedAccessManager();
    QNetworkReply* reply = head ? manager.head(request) : manager.get(request);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (isHttpScheme(target)) {
            emit reply->redirectAllowed();
        } else {
            reply->setProperty(redirectRefusedProperty, true);
            reply->abort();
        }
    });
    return ReplyPointer(reply);
}

std::optional<int> httpStatus(QNetworkReply& reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        return std::nullopt;
    }
    return status.toInt();
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

/// One word in a console line, which cleans it of credentials.
QString consoleAddress(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

void throwIfFailed(QNetworkReply& reply, const QUrl& url)
{
    // Qt ends a transfer that went quiet for too long as a cancelled operation; a reply that this
    // client cancels itself is either not read any more or a refused redirect, reported apart.
    if (reply.error() == QNetworkReply::OperationCanceledError) {
        throw NetworkError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out"));
    }
    if (reply.error() != QNetworkReply::NoError) {
        // Some of Qt's texts quote the address; keep credentials out of them as well.
        QString message = reply.errorString();
        message.replace(url.toString(), platform::redactedUrl(url.toString()));
        throw NetworkError(reply.error(), message);
    }
}

/// A redirect that was not followed leaves its 3xx status on the reply: it is a transport failure,
/// not an answer of the server.
void throwIfRedirectFailed(QNetworkReply& reply, const QUrl& url)
{
    if (reply.property(redirectRefusedProperty).toBool()) {
        throw NetworkError(QNetworkReply::ProtocolUnknownError,
                           QStringLiteral("Redirect to an address that is not http or https refused"));
    }
    switch (reply.error()) {
    case QNetworkReply::ProtocolUnknownError: // Qt itself refuses some schemes
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        throwIfFailed(reply, url);
        break;
    default:
        break;
    }
}

/// The status check: "HTTP <code>" for an HTTP status outside 200 to 299; other replies pass.
void checkStatus(QNetworkReply& reply, const QUrl& url, bool writeLine)
{
    throwIfRedirectFailed(reply, url);
    const std::optional<int> status = httpStatus(reply);
    if (status && !isSuccess(*status)) {
        if (writeLine) {
            net::writeConsoleLine(QStringLiteral("[EPG] URL: %1 — HTTP %2").arg(consoleAddress(url)).arg(*status));
        }
        throw DomainError::parsing(QStringLiteral("HTTP %1").arg(*status));
    }
}

/// Resumes the awaiting coroutine when the reply has bytes to read or has finished.
class ReplyActivity {
public:
    explicit ReplyActivity(QNetworkReply& reply) : reply_(reply) {}

    bool await_ready() const noexcept { return reply_.isFinished() || reply_.bytesAvailable() > 0; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        awaiting_ = awaiting;
        readyRead_ = QObject::connect(&reply_, &QNetworkReply::readyRead, &reply_, [this] { resume(); });
        finished_ = QObject::connect(&reply_, &QNetworkReply::finished, &reply_, [this] { resume(); });
    }

    void await_resume() const noexcept {}

private:
    void resume()
    {
        QObject::disconnect(readyRead_);
        QObject::disconnect(finished_);
        // Nothing of this object is touched after the coroutine has moved on.
        std::exchange(awaiting_, nullptr).resume();
    }

    QNetworkReply& reply_;
    std::coroutine_handle<> awaiting_;
    QMetaObject::Connection readyRead_;
    QMetaObject::Connection finished_;
};

QCoro::Task<std::optional<QString>> decodeInBackground(QByteArray body)
{
    // A named function object: GCC 12 destroys a capturing temporary that is handed to a coroutine
    // inside a co_await expression twice.
    auto decode = [body = std::move(body)] { return net::decodeUtf8Text(body); };
    co_return co_await platform::runInBackground(std::move(decode));
}

} // namespace

URLSessionNetworkClient::URLSessionNetworkClient(std::chrono::milliseconds transferTimeout)
    : transferTimeout_(transferTimeout)
{
}

QCoro::Task<bool> URLSessionNetworkClient::isReachable(QUrl url)
{
    requireSupportedScheme(url);
    ReplyPointer reply = send(url, true, transferTimeout_);
    co_await reply.get();
    throwIfRedirectFailed(*reply, url);
    if (const std::optional<int> status = httpStatus(*reply)) {
        co_return isSuccess(*status);
    }
    throwIfFailed(*reply, url);
    co_return false;
}

QCoro::Task<QByteArray> URLSessionNetworkClient::fetchBody(QUrl url)
{
    requireSupportedScheme(url);
    ReplyPointer reply = send(url, false, transferTimeout_);
    co_await reply.get();
    checkStatus(*reply, url, true);
    throwIfFailed(*reply, url);
    co_return reply->readAll();
}

QCoro::Task<QString> URLSessionNetworkClient::fetchText(QUrl url)
{
    QByteArray body = co_await fetchBody(url);
    const qsizetype size = body.size();
    std::optional<QString> text = co_await decodeInBackground(std::move(body));
    if (!text) {
        net::writeConsoleLine(QStringLiteral("[EPG] URL: %1 — ошибка: ответ не в UTF-8, размер %2 байт")
                                  .arg(consoleAddress(url))
                                  .arg(size));
        throw DomainError::parsing(QStringLiteral("Cannot decode text response"));
    }
    co_return std::move(*text);
}

QCoro::Task<QByteArray> URLSessionNetworkClient::fetchData(QUrl url)
{
    co_return co_await fetchBody(url);
}

QCoro::Task<QByteArray> URLSessionNetworkClient::streamBody(QUrl url, Reports reports, ProgressCallback progress,
                                                            ByteCountCallback byteCount)
{
    requireSupportedScheme(url);
    ReplyPointer reply = send(url, false, transferTimeout_);
    QByteArray body;
    std::optional<net::DownloadProgress> counter;
    for (;;) {
        const bool finished = reply->isFinished();
        if (!counter && (finished || reply->bytesAvailable() > 0)) {
            // The head has arrived (or the request failed without one).
            checkStatus(*reply, url, false);
            std::optional<qint64> length;
            if (httpStatus(*reply)) {
                length = net::expectedContentLength(reply->rawHeader("Content-Length"));
            }
            counter.emplace(length, progress, reports == Reports::data ? byteCount : ByteCountCallback());
            if (counter->isLengthKnown()) {
                body.reserve(qsizetype(std::min(*length, maximumReservation)));
            }
        }
        if (finished) {
            throwIfFailed(*reply, url);
        }
        if (reply->bytesAvailable() > 0) {
            body.append(reply->readAll());
            counter->received(body.size());
        }
        if (finished) {
            break;
        }
        co_await ReplyActivity(*reply);
    }
    if (reports == Reports::data) {
        counter->finishData(body.size());
    }
    co_return body;
}

QCoro::Task<QString> URLSessionNetworkClient::streamText(QUrl url, ProgressCallback progress)
{
    QByteArray body = co_await streamBody(url, Reports::text, progress, {});
    std::optional<QString> text = co_await decodeInBackground(std::move(body));
    if (!text) {
        throw DomainError::parsing(QStringLiteral("Cannot decode text response"));
    }
    if (progress) {
        progress(1.0);
    }
    co_return std::move(*text);
}

QCoro::Task<QByteArray> URLSessionNetworkClient::streamData(QUrl url, ProgressCallback progress,
                                                            ByteCountCallback byteCount)
{
    co_return co_await streamBody(url, Reports::data, std::move(progress), std::move(byteCount));
}
