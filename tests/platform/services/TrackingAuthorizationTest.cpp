#include "platform/services/TrackingAuthorization.h"

#include "platform/async/WaitForTask.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using platform::services::TrackingAuthorizationStatus;

namespace {

QDialog* consentDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"trackingConsentDialog" && widget->isVisible()) {
            return qobject_cast<QDialog*>(widget);
        }
    }
    return nullptr;
}

void click(QDialog* dialog, const char* buttonName)
{
    ASSERT_NE(dialog, nullptr);
    auto* button = dialog->findChild<QPushButton*>(QString::fromUtf8(buttonName));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// One scenario: the answer is process-wide, as the system's own prompt is.
TEST(TrackingAuthorization, AsksUntilAnsweredThenAnswersAtOnce)
{
    // The standard store opens on first use: under this test's own home.
    TempDir home;
    qputenv("VEXA_HOME", home.path().toUtf8());
    ASSERT_EQ(platform::services::trackingAuthorizationStatus(), TrackingAuthorizationStatus::notDetermined);

    // Closing the question without an answer leaves it undetermined, to be asked again.
    auto closed = platform::services::requestTrackingAuthorization();
    QDialog* first = consentDialog();
    ASSERT_NE(first, nullptr);
    first->reject();
    EXPECT_EQ(platform::waitForTask(std::move(closed)), TrackingAuthorizationStatus::notDetermined);

    // Two requests while the question is up share the one dialog and its answer.
    auto asking = platform::services::requestTrackingAuthorization();
    auto alsoAsking = platform::services::requestTrackingAuthorization();
    int openDialogs = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        openDialogs += widget->objectName() == u"trackingConsentDialog" && widget->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(openDialogs, 1);
    click(consentDialog(), "trackingDenyButton");
    EXPECT_EQ(platform::waitForTask(std::move(asking)), TrackingAuthorizationStatus::denied);
    EXPECT_EQ(platform::waitForTask(std::move(alsoAsking)), TrackingAuthorizationStatus::denied);

    // Answered: later requests complete without a dialog.
    auto later = platform::services::requestTrackingAuthorization();
    EXPECT_EQ(consentDialog(), nullptr);
    EXPECT_EQ(platform::waitForTask(std::move(later)), TrackingAuthorizationStatus::denied);
    EXPECT_EQ(platform::services::trackingAuthorizationStatus(), TrackingAuthorizationStatus::denied);

    // Remembered in the store's file, for the next run.
    platform::UserDefaults nextRun(platform::UserDefaults::standard().filePath());
    EXPECT_TRUE(nextRun.filePath().startsWith(home.path()));
    EXPECT_EQ(nextRun.stringForKey(QStringLiteral("platform.trackingAuthorizationStatus")), QStringLiteral("denied"));
}
