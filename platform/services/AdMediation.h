#pragma once
// The ad-mediation SDK: house ads from a feed address, in banner views and native-ad views.
//
// Threading:
// - startAdMediation, NativeAdLoader, BannerAdView and NativeAdView are used on the main thread.
// - The start completion and the native-ad loader's delegate callbacks run on a thread of the
//   SDK's choice (a thread of the shared pool), never inside the call that caused them: a caller
//   that touches main-thread state from them must hop to the main thread first.
// - NativeAdContent is immutable once delivered; isExpired() and destroy() may be called on any
//   thread.
//
// Callback order:
// - startAdMediation: exactly one completion per call, after the call has returned.
// - NativeAdLoader::loadAd: exactly one delegate callback per load, loaded or failed, after the
//   call has returned; loads in flight together answer in any order. A loader destroyed while a
//   load is in flight reports nothing more for it.
//
// Configuration: every SDK object is made with the account id (a text of decimal digits) and the
// feed address. An empty feed address switches the SDK off: the start fails, and no object makes a
// request. The feed's format is written down where it is read (AdMediationFeed.h).

#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace platform::services {

struct AdMediationConfiguration {
    QString accountId;
    QUrl feedUrl;

    /// Whether the account id is decimal digits and the feed address is http or https.
    bool isUsable() const;
};

/// The result of a start: an error text on failure, none on success.
struct AdMediationInitialConfiguration {
    std::optional<QString> errorText;
};

using AdMediationStartCompletion = std::function<void(const AdMediationInitialConfiguration&)>;

/// Starts the SDK with `configuration` and returns at once; `completion` runs once, on a pool
/// thread. Like a real SDK fetching its set-up, the start asks the feed once (format "start"): it
/// succeeds when the feed answers with any 2xx status, and fails (with an error text) on any other
/// answer, on a transport error, or at once without a request when the configuration is not
/// usable. Main thread; never throws.
void startAdMediation(const AdMediationConfiguration& configuration, AdMediationStartCompletion completion);

/// The size of an adaptive banner for `maxWidth` points of width: the full width, 50 points high.
QSize adaptiveBannerSize(int maxWidth);

} // namespace platform::services
