#include "shell/MediationAdsService.h"

#include "shell/PlayerNativeAdTemplateView.h"

#include "platform/async/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/AdMediationViews.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

using platform::services::NativeAdContent;

MediationAdsService::Settings MediationAdsService::defaultSettings()
{
    return Settings{
        {QString::fromUtf8(BuildSettings::adAccountId), QUrl(QString::fromUtf8(BuildSettings::adFeedUrl))},
        std::chrono::seconds(2),
    };
}

MediationAdsService::MediationAdsService() : MediationAdsService(defaultSettings()) {}

MediationAdsService::MediationAdsService(Settings settings) : settings(std::move(settings)) {}

MediationAdsService::~MediationAdsService()
{
    // The last holder may be an SDK callback on a pool thread; the loader's network object
    // belongs to the main thread and must go there.
    if (nativeLoader && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        platform::postToMainThread([loader = std::shared_ptr<platform::services::NativeAdLoader>(std::move(nativeLoader))] {});
    }
}

void MediationAdsService::initializeAds(bool /*consent: not handed to the SDK*/)
{
    if (didInitialize) {
        return;
    }
    didInitialize = true;
    platform::services::startAdMediation(settings.sdk,
        [weak = weak_from_this()](const platform::services::AdMediationInitialConfiguration& configuration) {
            auto self = weak.lock();
            if (!self || configuration.errorText) {
                // A failed start is final for this process: no ad units, no banner notice.
                return;
            }
            platform::postToMainThread([self] { self->setUpAdUnits(); });
        });
}

void MediationAdsService::setUpAdUnits()
{
    nativeLoader = std::make_unique<platform::services::NativeAdLoader>(settings.sdk);
    nativeLoader->setDelegate(weak_from_this());
    nativeLoader->setAdChoicesPlacement(1);
    nativeLoader->setStartsVideosMuted(true);
    refillNativePool();
    platform::NotificationCenter::defaultCenter().post(adsBannerReadyNotification);
}

void MediationAdsService::refillNativePool()
{
    {
        std::lock_guard lock(nativeAdPoolLock);
        if (nativeAdPool.size() >= maxNativePoolSize || nativeLoaderLoading) {
            return;
        }
    }
    platform::postToMainThread([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->startNativeLoad();
        }
    });
}

void MediationAdsService::startNativeLoad()
{
    if (!nativeLoader) {
        // The SDK is not ready: the refill made when the ad units are set up starts the first load.
        return;
    }
    {
        std::lock_guard lock(nativeAdPoolLock);
        // Two refills may both have found no load in flight before either load started: check and
        // claim the flag in one step, so that only one load runs at a time.
        if (nativeLoaderLoading) {
            return;
        }
        nativeLoaderLoading = true;
    }
    nativeLoader->loadAd();
}

void MediationAdsService::nativeAdLoaderDidLoad(std::shared_ptr<NativeAdContent> ad)
{
    std::size_t pooled = 0;
    {
        std::lock_guard lock(nativeAdPoolLock);
        nativeLoaderLoading = false;
        if (nativeAdPool.size() < maxNativePoolSize) {
            nativeAdPool.push_back(ad);
            pooled = nativeAdPool.size();
        }
    }
    if (pooled == 0) {
        ad->destroy();
        return;
    }
    platform::NotificationCenter::defaultCenter().post(adsNativeAdReadyNotification);
    if (pooled < maxNativePoolSize) {
        platform::postToMainThread([weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->refillNativePool();
            }
        });
    }
}

void MediationAdsService::nativeAdLoaderDidFail(const QString& /*error*/)
{
    {
        std::lock_guard lock(nativeAdPoolLock);
        nativeLoaderLoading = false;
    }
    // Asked again after every failure, for as long as the process runs.
    platform::postToMainThread([weak = weak_from_this(), interval = settings.retryInterval] {
        QTimer::singleShot(interval, QCoreApplication::instance(), [weak] {
            if (auto self = weak.lock()) {
                self->refillNativePool();
            }
        });
    });
}

std::optional<AdsService::NativeAdView> MediationAdsService::takeNativeAdView()
{
    if (!didInitialize) {
        return std::nullopt;
    }
    std::shared_ptr<NativeAdContent> ad;
    {
        std::lock_guard lock(nativeAdPoolLock);
        while (!nativeAdPool.empty() && !ad) {
            std::shared_ptr<NativeAdContent> oldest = std::move(nativeAdPool.front());
            nativeAdPool.pop_front();
            // An expired ad is let go without being destroyed.
            if (!oldest->isExpired()) {
                ad = std::move(oldest);
            }
        }
    }
    if (!ad) {
        refillNativePool();
        return std::nullopt;
    }
    auto* card = new PlayerNativeAdTemplateView;
    card->bind(ad);
    auto close = [ad, weak = weak_from_this()] {
        ad->destroy();
        if (auto self = weak.lock()) {
            self->refillNativePool();
        }
    };
    return NativeAdView{card, std::move(close)};
}

QWidget* MediationAdsService::makeBannerView()
{
    if (!didInitialize) {
        return nullptr;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int width = screen ? screen->geometry().width() : 0;
    auto* banner = new platform::services::BannerAdView(settings.sdk, platform::services::adaptiveBannerSize(width));
    banner->setAutoloadEnabled(true);
    banner->load();
    return banner;
}
