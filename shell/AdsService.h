#pragma once
// Banner and native ads. Main thread only.

#include <QWidget>

#include <functional>
#include <optional>

/// Posted on the default notification center with no user information: once, on the main thread,
/// when the ad units are set up after the SDK's start (the main screen then shows the banner)...
inline const QString adsBannerReadyNotification = QStringLiteral("AdsBannerReady");
/// ...and each time a loaded native ad enters the pool, on the SDK's thread (the player listens).
inline const QString adsNativeAdReadyNotification = QStringLiteral("AdsNativeAdReady");

class AdsService {
public:
    /// A native-ad card and the action the caller runs once, on the main thread, when it drops the card.
    struct NativeAdView {
        QWidget* view = nullptr; // owned by the caller from now on
        std::function<void()> close;
    };

    virtual ~AdsService() = default;

    /// Starts the ad SDK on the first call; later calls do nothing.
    virtual void initializeAds(bool consent) = 0;
    /// A new self-loading banner owned by the caller, or nullptr before initializeAds.
    virtual QWidget* makeBannerView() = 0;
    /// A card bound to the oldest usable pooled ad; none when no usable ad is pooled.
    virtual std::optional<NativeAdView> takeNativeAdView() = 0;
};
