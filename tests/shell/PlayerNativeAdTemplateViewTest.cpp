#include "shell/PlayerNativeAdTemplateView.h"

#include "platform/services/AdMediationNativeAd.h"
#include "platform/ui/Environment.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using platform::services::NativeAdContent;
using platform::services::NativeAdDescription;

namespace {

std::shared_ptr<NativeAdContent> makeAd(bool hasVideo, double aspectRatio, QString adLabel = {})
{
    NativeAdDescription description;
    description.headline = QStringLiteral("Headline");
    description.body = QStringLiteral("Body text");
    description.callToAction = QStringLiteral("Open");
    description.adLabel = std::move(adLabel);
    description.hasVideoContent = hasVideo;
    description.mediaAspectRatio = aspectRatio;
    description.clickUrl = QUrl(QStringLiteral("https://ads.example/click"));
    return std::make_shared<NativeAdContent>(description, QDateTime::currentDateTimeUtc());
}

template <typename T>
T* child(QWidget& card, const char* name)
{
    T* found = card.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Shows the card as a window of `size` and lets every layout pass run.
void showAs(QWidget& card, QSize size)
{
    card.resize(size);
    card.show();
    for (int pass = 0; pass < 3; ++pass) {
        QApplication::processEvents();
        card.layout()->activate();
    }
}

int lineLimit(QLabel* label, int lines)
{
    return label->fontMetrics().lineSpacing() * lines;
}

} // namespace

TEST(PlayerNativeAdTemplateView, ShowsMediaOnlyForVideoOrPositiveAspectRatio)
{
    struct Case {
        const char* name;
        bool hasVideo;
        double aspectRatio;
        bool showsMedia;
    };
    const Case cases[] = {
        {"video without a ratio", true, 0, true},
        {"video with a ratio", true, 1.5, true},
        {"image with a ratio", false, 1.78, true},
        {"neither", false, 0, false},
    };
    for (const Case& c : cases) {
        PlayerNativeAdTemplateView card;
        card.bind(makeAd(c.hasVideo, c.aspectRatio));
        showAs(card, QSize(360, 420));
        EXPECT_EQ(child<QWidget>(card, "mediaAssetView")->isVisible(), c.showsMedia) << c.name;
        EXPECT_EQ(child<QWidget>(card, "iconAssetView")->isVisible(), !c.showsMedia) << c.name;
    }
}

TEST(PlayerNativeAdTemplateView, AdWithoutMediaShowsSquareIconCentredInMediaArea)
{
    PlayerNativeAdTemplateView card;
    card.bind(makeAd(false, 0));
    showAs(card, QSize(360, 420));
    auto* media = child<QWidget>(card, "mediaContainerView");
    auto* icon = child<QWidget>(card, "iconAssetView");
    EXPECT_EQ(media->height(), 190);
    EXPECT_EQ(icon->size(), QSize(72, 72));
    EXPECT_EQ(icon->geometry().center(), media->rect().center());
}

TEST(PlayerNativeAdTemplateView, BadgeKeepsTheAdsOwnLabelAndFallsBackToAd)
{
    PlayerNativeAdTemplateView own;
    own.bind(makeAd(false, 1.0, QStringLiteral("Sponsored")));
    EXPECT_EQ(child<QLabel>(own, "adBadgeLabel")->text(), QStringLiteral("Sponsored"));

    PlayerNativeAdTemplateView fallback;
    fallback.bind(makeAd(false, 1.0));
    EXPECT_EQ(child<QLabel>(fallback, "adBadgeLabel")->text(), QStringLiteral("Ad"));
}

TEST(PlayerNativeAdTemplateView, BindFillsTextsAndButton)
{
    PlayerNativeAdTemplateView card;
    card.bind(makeAd(false, 1.0));
    EXPECT_EQ(child<QLabel>(card, "headlineAssetView")->text(), QStringLiteral("Headline"));
    EXPECT_EQ(child<QLabel>(card, "bodyAssetView")->text(), QStringLiteral("Body text"));
    auto* button = child<QPushButton>(card, "ctaAssetView");
    EXPECT_EQ(button->text(), QStringLiteral("Open"));
    EXPECT_EQ(button->height(), 40);
}

TEST(PlayerNativeAdTemplateView, TurningSidewaysPutsMediaLeftAndBackRestoresIt)
{
    PlayerNativeAdTemplateView card;
    card.bind(makeAd(false, 1.78));
    auto* media = child<QWidget>(card, "mediaContainerView");
    auto* headline = child<QLabel>(card, "headlineAssetView");
    auto* body = child<QLabel>(card, "bodyAssetView");
    auto* button = child<QWidget>(card, "ctaAssetView");

    showAs(card, QSize(800, 300));
    EXPECT_TRUE(card.isLandscapeArrangement());
    EXPECT_EQ(media->width(), 328); // 42 % of 800 - 10 - 10
    EXPECT_EQ(media->geometry().topLeft(), QPoint(10, 8));
    EXPECT_GT(headline->x(), media->geometry().right());
    EXPECT_EQ(headline->maximumHeight(), lineLimit(headline, 3));
    EXPECT_EQ(body->maximumHeight(), lineLimit(body, 3));

    showAs(card, QSize(360, 480));
    EXPECT_FALSE(card.isLandscapeArrangement());
    EXPECT_EQ(media->geometry(), QRect(10, 8, 340, 190));
    EXPECT_GT(headline->y(), media->geometry().bottom());
    EXPECT_EQ(headline->maximumHeight(), lineLimit(headline, 2));
    EXPECT_EQ(body->maximumHeight(), lineLimit(body, 2));
    EXPECT_EQ(button->geometry().bottom(), card.height() - 10 - 1);
}

TEST(PlayerNativeAdTemplateView, CardOutsideAShownWindowTakesTheScreensSizeClass)
{
    // The offscreen screen is tall enough for the upright card: a regular vertical size class.
    PlayerNativeAdTemplateView card;
    card.bind(makeAd(false, 1.0));
    card.resize(800, 300);
    EXPECT_FALSE(card.isVisible());
    EXPECT_FALSE(card.isLandscapeArrangement());
    EXPECT_EQ(child<QWidget>(card, "mediaContainerView")->maximumHeight(), 190);
}

TEST(PlayerNativeAdTemplateView, ClicksOpenTheClickThroughAddressUntilTheAdIsDestroyed)
{
    PlayerNativeAdTemplateView card;
    QList<QUrl> opened;
    (new platform::ui::Environment(&card))->setUrlOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    const auto ad = makeAd(false, 1.0);
    card.bind(ad);
    showAs(card, QSize(360, 420));

    QTest::mouseClick(child<QPushButton>(card, "ctaAssetView"), Qt::LeftButton);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, card.height() - 60));
    EXPECT_EQ(opened, (QList<QUrl>{ad->clickUrl(), ad->clickUrl()}));

    ad->destroy();
    QTest::mouseClick(child<QPushButton>(card, "ctaAssetView"), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 2);
}
