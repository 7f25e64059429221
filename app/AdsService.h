#pragma once
// Banner and native ads. Main thread only.

#include <QWidget>

#include <functional>
#include <optional>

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
