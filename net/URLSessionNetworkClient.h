#pragma once
// NetworkClient over QNetworkAccessManager.
//
// Threading: construct and call on the main thread (the shared access manager lives there); the
// awaiting coroutine resumes there and the callbacks run there, between received chunks. The
// loop is never blocked: replies are awaited, text decoding runs on the pool.
//
// Addresses: http and https; "file://" addresses are read as files (not HTTP: no status, no
// expected length). Redirects are followed only to http and https. Any other scheme, a refused
// redirect and every transport failure throw NetworkError.

#include "core/NetworkClient.h"

#include <chrono>

class URLSessionNetworkClient final : public NetworkClient {
public:
    /// The one "User-Agent" of every request.
    static const char* const userAgent;

    /// `transferTimeout`: how long a request may go without receiving a byte before it fails.
    explicit URLSessionNetworkClient(std::chrono::milliseconds transferTimeout = std::chrono::seconds(60));

    QCoro::Task<bool> isReachable(QUrl url) override;
    /// Writes a "[EPG] URL: " line before a status or decoding failure.
    QCoro::Task<QString> fetchText(QUrl url) override;
    /// Writes a "[EPG] URL: " line before a status failure.
    QCoro::Task<QByteArray> fetchData(QUrl url) override;
    QCoro::Task<QString> streamText(QUrl url, ProgressCallback progress) override;
    QCoro::Task<QByteArray> streamData(QUrl url, ProgressCallback progress, ByteCountCallback byteCount) override;

private:
    enum class Reports { text, data };
    QCoro::Task<QByteArray> fetchBody(QUrl url);
    QCoro::Task<QByteArray> streamBody(QUrl url, Reports reports, ProgressCallback progress,
                                       ByteCountCallback byteCount);

    std::chrono::milliseconds transferTimeout_;
};
