#pragma once
// The strip under the tabs that holds a banner ad: 50 points high, the full width.
// Main thread only.

#include <QPointer>
#include <QWidget>

#include <memory>

class AdsService;

/// Holds whatever banner the ads service gives, or an empty clear view when it gives none. The
/// banner is asked for each time the view comes on screen and released when it goes away.
class AdBannerView : public QWidget {
public:
    explicit AdBannerView(std::shared_ptr<AdsService> adsService, QWidget* parent = nullptr);

    /// The banner (or empty view) in place; null while the view is off screen.
    QWidget* bannerView() const { return bannerView_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::shared_ptr<AdsService> adsService;
    QPointer<QWidget> bannerView_;
};

class AdBannerContainerView : public QWidget {
public:
    static constexpr int bannerHeight = 50;

    explicit AdBannerContainerView(std::shared_ptr<AdsService> adsService, QWidget* parent = nullptr);

    AdBannerView* banner() const { return banner_; }

private:
    std::shared_ptr<AdsService> adsService;
    AdBannerView* banner_;
};
