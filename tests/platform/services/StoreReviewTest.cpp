#include "platform/services/StoreReview.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QDialog* reviewDialog(QWidget& window)
{
    return window.findChild<QDialog*>(QStringLiteral("storeReviewDialog"));
}

} // namespace

TEST(StoreReview, ShowsNothingWithoutAVisibleWindow)
{
    platform::services::requestStoreReview(nullptr);
    QWidget hidden;
    platform::services::requestStoreReview(&hidden);
    EXPECT_EQ(reviewDialog(hidden), nullptr);
}

TEST(StoreReview, OneDialogPerWindowAndNotNowClosesIt)
{
    QWidget window;
    window.show();
    platform::services::requestStoreReview(&window);
    platform::services::requestStoreReview(&window);
    EXPECT_EQ(window.findChildren<QDialog*>(QStringLiteral("storeReviewDialog")).size(), 1);

    QDialog* dialog = reviewDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("storeReviewSubmitButton"));
    ASSERT_NE(submit, nullptr);
    EXPECT_FALSE(submit->isEnabled());
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("storeReviewStar4")), Qt::LeftButton);
    EXPECT_TRUE(submit->isEnabled());

    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("storeReviewNotNowButton")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(reviewDialog(window), nullptr);

    platform::services::requestStoreReview(&window);
    EXPECT_NE(reviewDialog(window), nullptr);
}

TEST(StoreReview, StorePageIsOnlyAnHttpOrHttpsAddress)
{
    struct Case {
        const char* setting;
        bool opens;
    };
    const Case cases[] = {
        {"", false},
        {"https://store.example/app/vexa", true},
        {"HTTP://store.example/app", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"store.example/app", false},
        {"https://", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::services::storePageAddress(QString::fromUtf8(c.setting)).has_value(), c.opens) << c.setting;
    }
}
