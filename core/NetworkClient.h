#pragma once
// The one way the data core reaches the network.
//
// Threading: call on the main thread (the network manager lives there); the awaiting coroutine
// resumes there, and the progress callbacks are called there, between received chunks.
// Failures: DomainError::parsing("HTTP <code>") for a status outside 200 to 299,
// DomainError::parsing("Cannot decode text response") for text that is not UTF-8, and
// NetworkError for transport failures (no connection, time-out, unknown host, cut body).

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <stdexcept>

/// A failure of the transport itself, passed on unchanged by the data core.
class NetworkError : public std::runtime_error {
public:
    NetworkError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code), message_(message)
    {
    }
    /// The QNetworkReply::NetworkError value.
    int code() const { return code_; }
    const QString& message() const { return message_; }

private:
    int code_;
    QString message_;
};

class NetworkClient {
public:
    using ProgressCallback = std::function<void(double fraction)>;
    using ByteCountCallback = std::function<void(qint64 bytesReceived)>;

    virtual ~NetworkClient() = default;

    /// Whether a HEAD request answers with a 2xx status. Transport failures are thrown.
    virtual QCoro::Task<bool> isReachable(QUrl url) = 0;
    virtual QCoro::Task<QString> fetchText(QUrl url) = 0;
    virtual QCoro::Task<QByteArray> fetchData(QUrl url) = 0;
    virtual QCoro::Task<QString> streamText(QUrl url, ProgressCallback progress) = 0;
    /// `byteCount` may be empty.
    virtual QCoro::Task<QByteArray> streamData(QUrl url, ProgressCallback progress, ByteCountCallback byteCount) = 0;
};
