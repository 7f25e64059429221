#pragma once
// The ads service over the ad-mediation SDK: starts it once, makes banner views, and keeps a
// pool of up to three loaded native ads for the player's cards.
//
// Threading: the AdsService calls and the close actions run on the main thread. The SDK answers
// loads on pool threads; those answers touch only the pool and its loading flag, under
// nativeAdPoolLock, and hop to the main thread for anything else. Make the service with
// std::make_shared: the SDK's callbacks and the scheduled work hold it weakly and do nothing once
// it is gone.
//
// Notices on the default notification center, with no user information:
// "AdsBannerReady" once, on the main thread, when the ad units are set up after a successful start;
// "AdsNativeAdReady" on the SDK's thread each time a loaded ad enters the pool.

#include "shell/AdsService.h"

#include "platform/services/AdMediation.h"
#include "platform/services/AdMediationNativeAd.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

class MediationAdsService final : public AdsService,
                                  public platform::services::NativeAdLoaderDelegate,
                                  public std::enable_shared_from_this<MediationAdsService> {
public:
    struct Settings {
        platform::services::AdMediationConfiguration sdk; // account id and feed address
        std::chrono::milliseconds retryInterval;            // after a failed native load
    };
    /// The build settings' account id and feed address, and a retry 2 s after a failed load.
    static Settings defaultSettings();

    MediationAdsService();
    explicit MediationAdsService(Settings settings);
    ~MediationAdsService() override;

    void initializeAds(bool consent) override;
    QWidget* makeBannerView() override;
    std::optional<NativeAdView> takeNativeAdView() override;

    void nativeAdLoaderDidLoad(std::shared_ptr<platform::services::NativeAdContent> ad) override;
    void nativeAdLoaderDidFail(const QString& error) override;

private:
    void setUpAdUnits();
    void refillNativePool();
    void startNativeLoad();

    bool didInitialize = false;
    std::deque<std::shared_ptr<platform::services::NativeAdContent>> nativeAdPool; // oldest first
    std::mutex nativeAdPoolLock;                                    // guards the pool and the flag below
    std::unique_ptr<platform::services::NativeAdLoader> nativeLoader; // made when the SDK is ready
    bool nativeLoaderLoading = false;                               // one native load is in flight
    static constexpr std::size_t maxNativePoolSize = 3;
    Settings settings;
};
