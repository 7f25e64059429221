#pragma once
// The house-ad feed: what the SDK's feed address answers.
//
// The SDK asks the feed with GET, adding the query items "account" (the account id) and "format"
// ("start", "native" or "banner") to the feed address. A "start" request only checks that the feed
// serves the account: any 2xx answer will do and its body is not read. The other answers are one
// JSON object:
//
//   {
//     "native": [                                   optional; absent means no native ads
//       {
//         "headline": "text",                       required, not empty
//         "body": "text",                           optional
//         "callToAction": "text",                   optional
//         "adLabel": "text",                        optional; the card shows "Ad" without one
//         "iconUrl": "https://...",                 optional image
//         "mediaUrl": "https://...",                optional image (the poster of a video ad)
//         "mediaAspectRatio": 1.78,                 optional number, width / height; 0 without media
//         "hasVideo": false,                        optional boolean
//         "clickUrl": "https://...",                required click-through address
//         "expiresAt": "2030-01-01T00:00:00Z"       optional ISO 8601 time; one hour after loading without it
//       }
//     ],
//     "banner": [                                   optional; absent means no banners
//       { "imageUrl": "https://...", "clickUrl": "https://...", "expiresAt": "..." }
//     ]
//   }
//
// Only http and https addresses are accepted. An entry that is not an object, lacks a required
// field, has a field of the wrong kind, a click-through or banner image address of another scheme
// or an unreadable expiry is skipped; an icon or media address of another scheme is dropped and
// the entry kept. A document that is not JSON, not an object, or whose "native" or "banner" is not
// an array is an error.
//
// Threading: the functions here are pure and may run on any thread.

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace platform::services {

/// An answer of the feed that cannot be read.
class AdFeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NativeAdDescription {
    QString headline;
    QString body;
    QString callToAction;
    QString adLabel;
    QUrl iconUrl;
    QUrl mediaUrl;
    double mediaAspectRatio = 0;
    bool hasVideoContent = false;
    QUrl clickUrl;
    std::optional<QDateTime> expiresAt;

    bool operator==(const NativeAdDescription&) const = default;
};

struct BannerAdDescription {
    QUrl imageUrl;
    QUrl clickUrl;
    std::optional<QDateTime> expiresAt;

    bool operator==(const BannerAdDescription&) const = default;
};

struct AdFeed {
    QList<NativeAdDescription> nativeAds;
    QList<BannerAdDescription> bannerAds;
};

/// Reads a feed answer; throws AdFeedError when the document as a whole cannot be read.
AdFeed parseAdFeed(QByteArrayView json);

} // namespace platform::services
