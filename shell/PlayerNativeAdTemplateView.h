#pragma once
// The card in which the player shows a native ad while nothing plays: media on top with texts and
// button below when the window stands upright, media on the left and texts on the right when it
// lies on its side. Main thread only.

#include "platform/services/AdMediationViews.h"

#include <QBoxLayout>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace platform::services {
class NativeAdContent;
}

class PlayerNativeAdTemplateView : public platform::services::NativeAdView {
public:
    explicit PlayerNativeAdTemplateView(QWidget* parent = nullptr);

    /// Shows `ad`; called once per card, right after construction.
    void bind(std::shared_ptr<platform::services::NativeAdContent> ad);

    /// Whether the last layout pass chose the side-by-side arrangement.
    bool isLandscapeArrangement() const { return mediaWidthConstraint && mediaWidthConstraint->isActive; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A fixed size of the media area that one arrangement switches on and the other off.
    struct MediaConstraint {
        double value;
        bool isActive = false;
    };

    void buildLayout();
    void registerAssetViews();
    void layoutSubviews();
    bool isLandscape() const;
    void applyMediaConstraints();
    void placeMediaAreaChildren();

    QLabel* adBadgeLabel;
    platform::services::AdChoicesView* choicesAssetView;
    QWidget* mediaContainerView;
    platform::services::NativeAdMediaView* mediaAssetView;
    QLabel* iconAssetView;
    QLabel* headlineAssetView;
    QLabel* bodyAssetView;
    QPushButton* ctaAssetView;
    QBoxLayout* rootStack = nullptr;
    QBoxLayout* contentStack = nullptr;
    QBoxLayout* textStack = nullptr;
    std::optional<MediaConstraint> mediaHeightConstraint; // the media area's height, in portrait
    std::optional<MediaConstraint> mediaWidthConstraint;  // its share of the inner width, in landscape
};
