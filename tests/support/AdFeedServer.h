#pragma once
// A loopback house-ad feed for tests: answers start, native and banner requests as the test says,
// counts them, records when they arrived and how many were in flight together.

#include "LoopbackServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class AdFeedServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
    };
    /// Answers the request with this 0-based index among the requests of its format.
    using Responder = std::function<Answer(int index)>;

    /// Starts serving at once; until told otherwise every request gets an empty feed.
    AdFeedServer();

    QUrl feedUrl() const { return server_.url(QStringLiteral("/feed")); }
    QUrl imageUrl() const { return server_.url(QStringLiteral("/image.png")); }

    /// Answers the SDK's start; 200 until told otherwise.
    void setStartResponder(Responder responder);
    void setNativeResponder(Responder responder);
    void setBannerResponder(Responder responder);
    /// Bytes served at imageUrl().
    void setImage(QByteArray bytes);
    /// The next native request is held until another one arrives or `limit` passes, so that
    /// two loads started together are seen in flight together.
    void holdNextNativeRequest(std::chrono::milliseconds limit);

    int startRequestCount() const;
    int nativeRequestCount() const;
    int bannerRequestCount() const;
    int imageRequestCount() const;
    int maxNativeRequestsInFlight() const;
    std::vector<std::chrono::steady_clock::time_point> nativeRequestTimes() const;
    std::vector<std::chrono::steady_clock::time_point> nativeAnswerTimes() const;
    /// The query of the latest feed request, as sent.
    std::string lastQuery() const;

    /// One native ad entry with headline `headline` that expires at `expiresAt` (none: no expiry).
    static std::string nativeAd(const QString& headline, const QDateTime& expiresAt = {});
    /// A feed document with these native entries.
    static std::string nativeFeed(const std::vector<std::string>& entries);

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    Responder native_;
    Responder banner_;
    Responder start_;
    QByteArray image_;
    int startCount_ = 0;
    int nativeCount_ = 0;
    int bannerCount_ = 0;
    int imageCount_ = 0;
    int nativeInFlight_ = 0;
    int maxNativeInFlight_ = 0;
    std::chrono::milliseconds holdLimit_{0};
    std::vector<std::chrono::steady_clock::time_point> requestTimes_;
    std::vector<std::chrono::steady_clock::time_point> answerTimes_;
    std::string lastQuery_;
    LoopbackServer server_;
};
