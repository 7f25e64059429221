// The guide tab driven through its real widgets: the sources list and its actions, the add sheet
// with the country picker, the refresh sheet, a guide's channels and a channel's programmes, over a
// real database, the guide service and a loopback server of guides.

#include "tests/app/ScreenWindow.h"
#include "tests/guide/GuideFixture.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/ManualWallClock.h"
#include "tests/support/PrivateBus.h"

#include "app/AppDelegate.h"
#include "guide/EPGAddSourceSheetView.h"
#include "guide/EPGChannelsView.h"
#include "guide/EPGCountryPickerView.h"
#include "guide/EPGDetailsView.h"
#include "guide/EPGRefreshSheetView.h"
#include "guide/EPGView.h"
#include "guide/GuideProgramIndex.h"
#include "platform/async/Clock.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ConfirmationDialog.h"
#include "platform/ui/Device.h"
#include "platform/ui/Form.h"
#include "platform/ui/ListView.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/PresentationStack.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/SymbolButton.h"
#include "platform/ui/ValueListModel.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace std::chrono_literals;
using namespace platform::ui;

namespace {

QString text(const char* key, const char* table = "EPG")
{
    return platform::localizedString(QString::fromLatin1(key), QString::fromLatin1(table), QLocale(QStringLiteral("en")));
}

template <typename Condition>
bool waitFor(Condition condition, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QAbstractButton* buttonTitled(QWidget* root, const QString& title)
{
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->text() == title && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}


QDateTime localAt(const QDate& day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime);
}


class GuideScreensTest : public GuideFixture {
protected:
    GuideScreensTest()
    {
        Device::setFixedIdiom(Idiom::phone);
        UserNotificationCenter::Settings settings;
        settings.storageFile = home.file(QStringLiteral("UserNotifications.json"));
        settings.applicationName = QStringLiteral("vexa");
        settings.serviceTimeout = 500ms;
        center = std::make_unique<UserNotificationCenter>(settings, bus.connect(), wallClock);
        center->start();
        screen.environment->setClock(&clock);
    }
    ~GuideScreensTest() override { Device::setFixedIdiom(std::nullopt); }

    using UserNotificationCenter = platform::notifications::UserNotificationCenter;

    EPGView* showTab()
    {
        view = screen.show(new EPGView(viewModel.release(), GuideReminderServices{center.get(), &wallClock}));
        EXPECT_TRUE(waitFor([this] { return !view->viewModel()->isLoading(); }));
        ScreenWindow::settle();
        return view;
    }
    EPGViewModel& model() { return *view->viewModel(); }
    QWidget* presented(const char* name)
    {
        auto* presentation = view->findChild<Presentation*>(QString::fromLatin1(name));
        return presentation && presentation->isPresented() ? presentation->panel() : nullptr;
    }
    Presentation* presentation(const char* name) { return view->findChild<Presentation*>(QString::fromLatin1(name)); }
    void settle()
    {
        view->flush();
        ScreenWindow::settle();
    }
    ListView* sourceList() { return screen.find<ListView>(QStringLiteral("epgSourceList")); }
    void openActions(int row)
    {
        emit sourceList()->rowButtonClicked(row, 1);
        settle();
    }
    void chooseAction(const QString& title)
    {
        ASSERT_TRUE(waitFor([&] { return presented("epgSourceActions") != nullptr; }));
        QAbstractButton* button = buttonTitled(presented("epgSourceActions"), title);
        ASSERT_NE(button, nullptr) << title.toStdString();
        button->click();
        settle();
    }
    EPGAddSourceSheetView* addSheet()
    {
        return presented("epgAddSheetPresentation") ? screen.find<EPGAddSourceSheetView>(QStringLiteral("epgAddSheet"))
                                                    : nullptr;
    }

    ScreenWindow screen;
    ManualWallClock wallClock{localAt(QDate(2031, 3, 14), 19, 45)};
    platform::ManualClock clock;
    PrivateBus bus;
    FakeNotificationServer server{bus};
    std::unique_ptr<UserNotificationCenter> center;
    EPGView* view = nullptr;
};

} // namespace

TEST(CountryPickerTest, SearchesNamesCaseInsensitivelyInCatalogueOrder)
{
    const QLocale english(QStringLiteral("en"));
    struct Case {
        QString search;
        int count;
        QStringList first; // the first names found, in order
    };
    const QList<Case> cases = {
        {"", 81, {"Albania", "Argentina"}},
        {"united", 3, {"United Arab Emirates", "United Kingdom", "United States"}},
        {"KOREA", 1, {"South Korea"}},
        {"us", 4, {"Australia", "Austria", "Belarus", "Russia"}},
        {"de", 2, {"Denmark", "Sweden"}},
        {" ", 13, {"Bosnia & Herzegovina"}},
        {"  ", 0, {}},
        {"xyz", 0, {}},
    };
    for (const Case& c : cases) {
        const QList<EPGCountryEntry> found = EPGCountryPickerView::filteredCountries(c.search, english);
        ASSERT_EQ(found.size(), c.count) << c.search.toStdString();
        for (qsizetype i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(found.at(i).name, c.first.at(i)) << c.search.toStdString();
        }
    }
    EXPECT_EQ(EPGCountryPickerView::filteredCountries(QStringLiteral(" "), english).constLast().name,
              QStringLiteral("United States"));
    EXPECT_EQ(EPGCountryPickerView::filteredCountries(QString(), english).constLast().name, QStringLiteral("Zimbabwe"));
}

TEST(AddSourceSheetTest, SizesAndHeights)
{
    EXPECT_EQ(EPGAddSourceSheetView::sizeText(1572864), QStringLiteral("1.5 MB"));
    EXPECT_EQ(EPGAddSourceSheetView::sizeText(0), QStringLiteral("0.0 MB"));
    EXPECT_EQ(EPGAddSourceSheetView::sheetHeight(false, false), 290);
    EXPECT_EQ(EPGAddSourceSheetView::sheetHeight(false, true), 390);
    EXPECT_EQ(EPGAddSourceSheetView::sheetHeight(true, true), 260);
}

TEST(RefreshSheetTest, SummaryKeysAndHeights)
{
    const QLocale english(QStringLiteral("en"));
    EXPECT_EQ(EPGRefreshSheetView::summaryText({120, 0}, english),
              platform::localizedFormat(QStringLiteral("epg.refresh.summary_ok"), QStringLiteral("EPG"), english, {120}));
    EXPECT_EQ(EPGRefreshSheetView::summaryText({120, 2}, english),
              platform::localizedFormat(QStringLiteral("epg.refresh.summary_with_failures"), QStringLiteral("EPG"),
                                        english, {120, 2}));
    EXPECT_EQ(EPGRefreshSheetView::sheetHeight(EPGRefreshSheetState::working(0, 3, 0)), 220);
    EXPECT_EQ(EPGRefreshSheetView::sheetHeight(EPGRefreshSheetState::done({})), 280);
}

TEST_F(GuideScreensTest, EmptyStateOpensTheAddSheetOnItsChoicePageAndRefreshWaitsForSources)
{
    showTab();
    auto* refresh = screen.find<SymbolButton>(QStringLiteral("epgRefresh"));
    EXPECT_FALSE(refresh->isEnabled());
    auto* empty = screen.find<QAbstractButton>(QStringLiteral("epgEmptyState"));
    ASSERT_TRUE(empty->isVisible());
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(30, empty->height() - 30)); // anywhere on the card
    settle();
    ASSERT_NE(addSheet(), nullptr);

    view->addEPGMode = EPGView::AddEPGMode::manual;
    presentation("epgAddSheetPresentation")->dismiss();
    settle();
    view->presentAddSheet();
    settle();
    EXPECT_EQ(view->addEPGMode, EPGView::AddEPGMode::choice);
}

TEST_F(GuideScreensTest, RefreshIsEnabledOnlyWhileIdleAndItsSheetRefusesDismissalWhileWorking)
{
    serve("/slow.xml", {200, guideXml(3), 600ms});
    storeSource(QStringLiteral("Slow"), url("/slow.xml"), 3);
    showTab();
    auto* refresh = screen.find<SymbolButton>(QStringLiteral("epgRefresh"));
    ASSERT_TRUE(refresh->isEnabled());
    refresh->click();
    settle();
    EXPECT_FALSE(refresh->isEnabled());
    ASSERT_NE(presented("epgRefreshSheetPresentation"), nullptr);
    QTest::keyClick(presented("epgRefreshSheetPresentation"), Qt::Key_Escape);
    settle();
    EXPECT_NE(presented("epgRefreshSheetPresentation"), nullptr) << "Esc is refused while working";
    QCloseEvent close;
    QApplication::sendEvent(&screen.window, &close);
    EXPECT_FALSE(close.isAccepted()) << "the window stays while the refresh works";

    ASSERT_TRUE(waitFor([this] { return std::holds_alternative<EPGRefreshSheetState::Done>(model().epgRefreshSheetState().value); }));
    settle();
    EXPECT_FALSE(refresh->isEnabled()) << "the summary is still open";
    QAbstractButton* closeButton = screen.find<QAbstractButton>(QStringLiteral("epgRefreshClose"));
    ASSERT_NE(closeButton, nullptr);
    closeButton->click();
    settle();
    EXPECT_TRUE(model().epgRefreshSheetState().isIdle());
    EXPECT_TRUE(refresh->isEnabled());
}

TEST_F(GuideScreensTest, ActionsRenameShareAndDeleteConcernTheirOwnRow)
{
    storeSource(QStringLiteral("Alpha"), QStringLiteral("https://epg.example/a.xml?username=joe&password=secret"), 0);
    storeSource(QStringLiteral("Beta"), QStringLiteral("https://epg.example/b.xml"), 12);
    showTab();
    ASSERT_EQ(model().sources().size(), 2);

    // Rename: spaces and line breaks go; a blank name keeps the old one.
    openActions(1);
    chooseAction(text("common.rename", "Localizable"));
    ASSERT_NE(presented("epgRenameAlert"), nullptr);
    EXPECT_EQ(view->renameText, QStringLiteral("Beta"));
    view->renameText = QStringLiteral("  Beta News \n");
    view->saveRename();
    ASSERT_TRUE(waitFor([this] { return model().sources().size() == 2 && model().sources().at(1).name == QStringLiteral("Beta News"); }));
    view->startRename(model().sources().at(0));
    view->renameText = QStringLiteral("   ");
    view->saveRename();
    settle();
    EXPECT_FALSE(view->renameSource.has_value());
    EXPECT_EQ(storedSources().at(0).name, QStringLiteral("Alpha"));
    EXPECT_TRUE(model().errorText().isEmpty());

    // Share: one event per tap, a new sheet each time, the link without its credentials.
    for (int tap = 1; tap <= 2; ++tap) {
        openActions(0);
        chooseAction(text("common.share", "Localizable"));
        ASSERT_TRUE(view->sharePayload.has_value());
        EXPECT_EQ(view->sharePayload->text, QStringLiteral("https://epg.example/a.xml?username=&password="));
        EXPECT_EQ(std::count_if(analytics->events.begin(), analytics->events.end(),
                                [](const auto& event) { return event.name == QStringLiteral("share_teleprogram"); }),
                  tap);
        presentation("epgShareSheetPresentation")->dismiss();
        settle();
    }

    // Delete: the row whose menu was opened, nothing else.
    openActions(0);
    EXPECT_EQ(view->actionSource->name, QStringLiteral("Alpha"));
    chooseAction(text("common.delete", "Localizable"));
    ASSERT_TRUE(waitFor([this] { return model().sources().size() == 1; }));
    EXPECT_EQ(model().sources().at(0).name, QStringLiteral("Beta News"));
}

TEST(DetailsListsTest, TodayOnlyPastDescendingDaysAscending)
{
    const QDate today(2031, 3, 14);
    const QDateTime now = localAt(today, 12, 0);
    auto item = [](const QDateTime& start, const QDateTime& stop, const char* title) {
        TvProgramItem p;
        p.channelId = QStringLiteral("a");
        p.start = start;
        p.stop = stop;
        p.title = QString::fromLatin1(title);
        return p;
    };
    auto titles = [](const QList<TvProgramItem>& programs) {
        QStringList found;
        for (const TvProgramItem& p : programs) {
            found.append(p.title);
        }
        return found;
    };
    const TvChannelItem channel{QStringLiteral(" a\t"), QStringLiteral("A"), {}, {}};
    auto index = [&now](QList<TvProgramItem> programs) {
        return GuideProgramIndex(std::make_shared<const TvProgram>(TvProgram{{}, std::move(programs)}), now);
    };

    // From today on: yesterday's ended and running programmes go; 00:30 is today's; stop == now stays.
    const GuideProgramIndex mixed = index({
        item(localAt(today.addDays(-1), 20, 0), localAt(today.addDays(-1), 21, 0), "Yesterday"),
        item(localAt(today.addDays(-1), 23, 30), localAt(today, 0, 30), "Over midnight"),
        item(localAt(today, 0, 30), localAt(today, 1, 0), "Half past midnight"),
        item(localAt(today, 11, 0), now, "Ends now"),
        item(localAt(today, 10, 0), localAt(today, 11, 0), "Morning"),
        item(localAt(today.addDays(1), 9, 0), localAt(today.addDays(1), 10, 0), "Tomorrow"),
        item(localAt(today, 13, 0), localAt(today, 14, 0), "Same start A"),
        item(localAt(today, 13, 0), localAt(today, 14, 0), "Same start B"),
    });
    const QList<TvProgramItem> programs = EPGDetailsView::channelPrograms(mixed, channel, now);
    EXPECT_EQ(titles(programs), (QStringList{"Half past midnight", "Morning", "Ends now", "Same start A", "Same start B",
                                             "Tomorrow"}));
    EXPECT_EQ(titles(EPGDetailsView::pastPrograms(programs, now)), (QStringList{"Morning", "Half past midnight"}));
    const QList<ProgramDay> days = EPGDetailsView::programDays(programs, now);
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days.at(0).day, today);
    EXPECT_EQ(titles(days.at(0).programs), (QStringList{"Ends now", "Same start A", "Same start B"}));
    EXPECT_EQ(titles(days.at(1).programs), (QStringList{"Tomorrow"}));

    // All before today: every one is considered, the running one under its own day.
    const GuideProgramIndex old = index({
        item(localAt(today.addDays(-1), 23, 0), localAt(today, 13, 0), "Still running"),
        item(localAt(today.addDays(-2), 8, 0), localAt(today.addDays(-2), 9, 0), "Long gone"),
    });
    const QList<TvProgramItem> oldPrograms = EPGDetailsView::channelPrograms(old, channel, now);
    EXPECT_EQ(titles(oldPrograms), (QStringList{"Long gone", "Still running"}));
    const QList<ProgramDay> oldDays = EPGDetailsView::programDays(oldPrograms, now);
    ASSERT_EQ(oldDays.size(), 1);
    EXPECT_EQ(oldDays.at(0).day, today.addDays(-1));

    const QLocale english(QStringLiteral("en"));
    EXPECT_EQ(EPGDetailsView::dayTitle(today, today, english), text("epg.day.today"));
    EXPECT_EQ(EPGDetailsView::dayTitle(today.addDays(-1), today, english), text("epg.day.yesterday"));
    EXPECT_EQ(EPGDetailsView::dayTitle(today.addDays(1), today, english), text("epg.day.tomorrow"));
    EXPECT_EQ(EPGDetailsView::dayTitle(today.addDays(2), today, english), english.toString(today.addDays(2), QLocale::LongFormat));
}

