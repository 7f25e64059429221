#include "AdFeedServer.h"

#include <QJsonDocument>
#include <QJsonObject>

AdFeedServer::AdFeedServer()
{
    native_ = [](int) { return Answer{200, "{}"}; };
    banner_ = native_;
    start_ = native_;
    server_.server().Get("/feed", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string format = request.get_param_value("format");
        Answer answer;
        if (format == "start") {
            std::unique_lock lock(mutex_);
            ++startCount_;
            const Responder responder = start_;
            lock.unlock();
            answer = responder(0);
        } else if (format == "native") {
            std::unique_lock lock(mutex_);
            lastQuery_ = request.target.substr(request.target.find('?') + 1);
            const int index = nativeCount_++;
            requestTimes_.push_back(std::chrono::steady_clock::now());
            ++nativeInFlight_;
            maxNativeInFlight_ = std::max(maxNativeInFlight_, nativeInFlight_);
            arrived_.notify_all();
            if (holdLimit_.count() > 0) {
                const auto limit = std::exchange(holdLimit_, std::chrono::milliseconds(0));
                arrived_.wait_for(lock, limit, [&] { return nativeCount_ > index + 1; });
            }
            const Responder responder = native_;
            lock.unlock();
            answer = responder(index);
            lock.lock();
            --nativeInFlight_;
            answerTimes_.push_back(std::chrono::steady_clock::now());
        } else {
            std::unique_lock lock(mutex_);
            lastQuery_ = request.target.substr(request.target.find('?') + 1);
            const int index = bannerCount_++;
            const Responder responder = banner_;
            lock.unlock();
            answer = responder(index);
        }
        response.status = answer.status;
        response.set_content(answer.body, "application/json");
    });
    server_.server().Get("/image.png", [this](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        ++imageCount_;
        response.set_content(image_.toStdString(), "image/png");
    });
    server_.start();
}

void AdFeedServer::setNativeResponder(Responder responder)
{
    std::lock_guard lock(mutex_);
    native_ = std::move(responder);
}

void AdFeedServer::setStartResponder(Responder responder)
{
    std::lock_guard lock(mutex_);
    start_ = std::move(responder);
}

int AdFeedServer::startRequestCount() const
{
    std::lock_guard lock(mutex_);
    return startCount_;
}

void AdFeedServer::setBannerResponder(Responder responder)
{
    std::lock_guard lock(mutex_);
    banner_ = std::move(responder);
}

void AdFeedServer::setImage(QByteArray bytes)
{
    std::lock_guard lock(mutex_);
    image_ = std::move(bytes);
}

void AdFeedServer::holdNextNativeRequest(std::chrono::milliseconds limit)
{
    std::lock_guard lock(mutex_);
    holdLimit_ = limit;
}

int AdFeedServer::nativeRequestCount() const
{
    std::lock_guard lock(mutex_);
    return nativeCount_;
}

int AdFeedServer::bannerRequestCount() const
{
    std::lock_guard lock(mutex_);
    return bannerCount_;
}

int AdFeedServer::imageRequestCount() const
{
    std::lock_guard lock(mutex_);
    return imageCount_;
}

int AdFeedServer::maxNativeRequestsInFlight() const
{
    std::lock_guard lock(mutex_);
    return maxNativeInFlight_;
}

std::vector<std::chrono::steady_clock::time_point> AdFeedServer::nativeRequestTimes() const
{
    std::lock_guard lock(mutex_);
    return requestTimes_;
}

std::vector<std::chrono::steady_clock::time_point> AdFeedServer::nativeAnswerTimes() const
{
    std::lock_guard lock(mutex_);
    return answerTimes_;
}

std::string AdFeedServer::lastQuery() const
{
    std::lock_guard lock(mutex_);
    return lastQuery_;
}

std::string AdFeedServer::nativeAd(const QString& headline, const QDateTime& expiresAt)
{
    QJsonObject entry{
        {QStringLiteral("headline"), headline},
        {QStringLiteral("body"), QStringLiteral("Body of ") + headline},
        {QStringLiteral("callToAction"), QStringLiteral("Open")},
        {QStringLiteral("mediaAspectRatio"), 1.78},
        {QStringLiteral("clickUrl"), QStringLiteral("https://ads.example/click")},
    };
    if (expiresAt.isValid()) {
        entry.insert(QStringLiteral("expiresAt"), expiresAt.toUTC().toString(Qt::ISODate));
    }
    return QJsonDocument(entry).toJson(QJsonDocument::Compact).toStdString();
}

std::string AdFeedServer::nativeFeed(const std::vector<std::string>& entries)
{
    std::string feed = R"({"native": [)";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        feed += (i ? "," : "") + entries[i];
    }
    return feed + "]}";
}
