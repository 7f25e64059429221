#pragma once
// The native-ad card of the player's loading, paused and error overlays. A card is taken from the
// ads service when a not-playing state begins (or when an ad becomes ready during one), the
// developer placeholder when no ad is ready and the switch is set, and given back as soon as the
// stream plays or the screen goes; a card on show stays until then. The overlay shown holds it in
// its Place.
//
// Threading: main thread only.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AdsService;
class EmbeddedNativeAdView;

class PlayerNativeAdCard : public QObject {
    Q_OBJECT
public:
    /// The card's place in one overlay: under the status column, or beside it (in front of it).
    class Place;

    /// `shouldShowNativeAd` is the screen's condition as it stands now: it is followed from there.
    PlayerNativeAdCard(std::shared_ptr<AdsService> adsService, bool shouldShowNativeAd, QObject* parent);

    /// The card on show; null while there is none.
    QWidget* view() const { return nativeAdPayload; }
    /// Takes a card when one should show and none does.
    void loadNativeAdIfNeeded(bool shouldShowNativeAd);
    /// Takes a card when the condition has become true since the last look, gives it back when it
    /// has become false.
    void followNativeAdCondition(bool shouldShowNativeAd);
    /// Gives the card back to the ads service (the placeholder is dropped).
    void releaseNativeAd();
    /// The screen has gone: gives the card back and takes none again.
    void close();

signals:
    /// A card was taken: the overlays show it at the next sync.
    void changed();

private:
    std::shared_ptr<AdsService> adsService;
    QPointer<QWidget> nativeAdPayload;
    std::function<void()> nativeAdClose;
    bool wasShowingNativeAd; // the condition when last looked at
    bool isClosed = false;
};

class PlayerNativeAdCard::Place : public QWidget {
public:
    explicit Place(QWidget* parent);

    /// Holds `card` (null: none, and the place hides), `cardHeight` high, padded under the status
    /// column or flush `besideStatus`.
    void place(QWidget* card, int cardHeight, bool besideStatus);

private:
    EmbeddedNativeAdView* host_;
};
