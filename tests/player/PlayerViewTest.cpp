#include "player/PlayerView.h"

#include "app/AdsService.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/MediaPlayer.h"
#include "player/AVPlaybackEngine.h"
#include "player/DebugNativeAdFallbackView.h"

#include "app/AnalyticsPlayerTelemetry.h"
#include "core/DomainError.h"
#include "data/SQLiteRepositories.h"
#include "platform/async/Clock.h"
#include "platform/ui/ActionMenu.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/SymbolButton.h"
#include "player/PlaybackEngine.h"
#include "player/PlayerViewModel.h"
#include "tests/app/AppTestDoubles.h"
#include "tests/app/TestPreferences.h"
#include "tests/app/WidgetQueries.h"
#include "tests/support/MediaServer.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCoroSignal>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::ui::SymbolButton;

namespace {

/// An engine whose starts wait for release() while `holds` is set and fail while `fails` is set.
class FakeEngine final : public PlaybackEngine {
public:
    struct State {
        QStringList plays;
        QStringList attached;
        int stops = 0;
        bool holds = false;
        bool fails = false;
        bool playing = false;
        // A public signal: QCoro cannot hand on a signal's private tag (UBSan: a null reference).
        QAction gate;
        void release() { gate.trigger(); }
    };
    explicit FakeEngine(std::shared_ptr<State> state) : state(std::move(state)) {}
    QCoro::Task<void> play(QString streamUrl) override
    {
        const std::shared_ptr<State> s = state;
        s->plays.append(streamUrl);
        const int stopsBefore = s->stops;
        if (s->holds) {
            co_await qCoro(&s->gate, &QAction::triggered);
        }
        if (s->fails) {
            throw DomainError::validation(QStringLiteral("error.invalid_stream_url"));
        }
        if (s->stops == stopsBefore) {
            s->attached.append(streamUrl);
            s->playing = true;
        }
    }
    void pause() override { state->playing = false; }
    void stop() override
    {
        ++state->stops;
        state->playing = false;
    }
    bool isPlaying() const override { return state->playing; }

private:
    std::shared_ptr<State> state;
};

/// Hands out `available` cards, one per take, and counts the cards given back.
class CardAdsService final : public AdsService {
public:
    void initializeAds(bool) override {}
    QWidget* makeBannerView() override { return nullptr; }
    std::optional<NativeAdView> takeNativeAdView() override
    {
        if (available == 0) {
            return std::nullopt;
        }
        --available;
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("adCard"));
        cards.append(card);
        return NativeAdView{card, [this] { ++closes; }};
    }

    int available = 0;
    int closes = 0;
    QList<QPointer<QWidget>> cards;
};

class PlayerViewTest : public ::testing::Test {
protected:
    PlayerViewTest() { QLocale::setDefault(QLocale(QStringLiteral("en"))); }

    static Channel channel(const QString& name, const QString& streamUrl)
    {
        return Channel{0, name, QString(), QString(), streamUrl, false, std::nullopt, 0};
    }
    /// A shown player in a window of `size` with the manual clock.
    PlayerView* show(QList<Channel> channels, QSize size = {390, 844})
    {
        auto* viewModel = new PlayerViewModel(channels, channels.value(0), std::make_unique<FakeEngine>(engine), repositories,
                                              preferences.repository, std::make_unique<AnalyticsPlayerTelemetry>(analytics));
        window = std::make_unique<QWidget>();
        auto* environment = new platform::ui::Environment(window.get());
        environment->setClock(&clock);
        auto* view = new PlayerView(viewModel, adsService, preferences.repository, window.get());
        view->resize(size);
        window->resize(size);
        window->show();
        QTest::qWait(1);
        QCoreApplication::processEvents();
        return view;
    }
    /// A shown player over the libmpv engine (no picture, no sound) on `start`.
    PlayerView* showWithMediaEngine(const Channel& start)
    {
        using platform::media::MediaPlayer;
        auto* viewModel = new PlayerViewModel({start}, start,
                                              std::make_unique<AVPlaybackEngine>(MediaPlayer::VideoOutput::none,
                                                                                 MediaPlayer::AudioOutput::none),
                                              repositories, preferences.repository,
                                              std::make_unique<AnalyticsPlayerTelemetry>(analytics));
        window = std::make_unique<QWidget>();
        (new platform::ui::Environment(window.get()))->setClock(&clock);
        auto* view = new PlayerView(viewModel, nullptr, preferences.repository, window.get());
        view->resize(390, 844);
        window->resize(390, 844);
        window->show();
        settle();
        return view;
    }
    template <typename T = QWidget>
    T* child(const PlayerView* view, const char* name) const
    {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    // Deferred syncs and queued calls chain over a few turns of the event loop; a loaded machine
    // can spend the whole of a short wait in one turn, so the turns are counted, not timed.
    static void settle()
    {
        for (int turn = 0; turn < 8; ++turn) {
            QCoreApplication::processEvents();
        }
        QTest::qWait(10);
    }

    std::shared_ptr<FakeEngine::State> engine = std::make_shared<FakeEngine::State>();
    TempDir directory;
    std::shared_ptr<SQLiteStore> store = std::make_shared<SQLiteStore>(directory.file(QStringLiteral("Vexa.db3")));
    std::shared_ptr<SQLiteRepositories> repositories = std::make_shared<SQLiteRepositories>(store);
    TestPreferences preferences;
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    std::shared_ptr<RecordingAdsService> ads = std::make_shared<RecordingAdsService>();
    std::shared_ptr<AdsService> adsService = ads; // the one the next show() hands to the player
    platform::ManualClock clock;
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(PlayerViewTest, ShowsLoadingThenPlayingThenPausedThenFailed)
{
    engine->holds = true;
    PlayerView* view = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))});
    settle();
    EXPECT_EQ(engine->plays, QStringList{QStringLiteral("http://tv.example/one.m3u8")});
    EXPECT_TRUE(child(view, "loadingOverlay")->isVisible());
    EXPECT_FALSE(child(view, "pausedOverlay")->isVisible());
    EXPECT_TRUE(view->shouldShowNativeAd());

    engine->release();
    settle();
    EXPECT_FALSE(child(view, "loadingOverlay")->isVisible());
    EXPECT_FALSE(child(view, "pausedOverlay")->isVisible());
    EXPECT_FALSE(child(view, "errorOverlay")->isVisible());
    EXPECT_EQ(child<SymbolButton>(view, "playPauseButton")->symbol(), QStringLiteral("pause.fill"));

    child<SymbolButton>(view, "playPauseButton")->click();
    settle();
    EXPECT_TRUE(child(view, "pausedOverlay")->isVisible());
    EXPECT_EQ(child<SymbolButton>(view, "playPauseButton")->symbol(), QStringLiteral("play.fill"));

    engine->holds = false;
    engine->fails = true;
    child<SymbolButton>(view, "playPauseButton")->click();
    settle();
    EXPECT_TRUE(child(view, "errorOverlay")->isVisible());
    EXPECT_FALSE(child(view, "pausedOverlay")->isVisible());
    EXPECT_EQ(child<QLabel>(view, "errorLabel")->text(), QStringLiteral("This channel cannot be played right now."));
}

TEST_F(PlayerViewTest, EscapeWhileLoadingClosesAndNothingStartsAfterwards)
{
    engine->holds = true;
    PlayerView* view = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))});
    settle();
    bool closed = false;
    QObject::connect(view, &PlayerView::closeRequested, [&] { closed = true; });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &escape);
    EXPECT_TRUE(closed);
    EXPECT_GE(engine->stops, 1);
    engine->release();
    settle();
    EXPECT_TRUE(engine->attached.isEmpty());
    EXPECT_FALSE(view->model()->isLoading());
}

TEST_F(PlayerViewTest, OneChannelHasNoPreviousOrNextAndTenAspectTapsMakeTwoCycles)
{
    PlayerView* single = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))});
    settle();
    EXPECT_FALSE(child(single, "previousButton")->isVisibleTo(single));
    EXPECT_FALSE(child(single, "nextButton")->isVisibleTo(single));
    EXPECT_TRUE(child(single, "playPauseButton")->isVisibleTo(single));
    EXPECT_FALSE(child(single, "compactLogo")->isVisibleTo(single));

    const QStringList cycle{QStringLiteral("rectangle.arrowtriangle.2.inward"), QStringLiteral("arrow.left.and.right.square"),
                            QStringLiteral("rectangle.ratio.16.to.9"), QStringLiteral("rectangle.ratio.4.to.3"),
                            QStringLiteral("rectangle.arrowtriangle.2.outward")};
    auto* aspect = child<SymbolButton>(single, "aspectButton");
    for (int tap = 0; tap < 10; ++tap) {
        aspect->click();
        settle();
        EXPECT_EQ(aspect->symbol(), cycle[tap % 5]) << tap;
    }
    EXPECT_EQ(single->model()->currentAspect(), PlayerAspect::fit);

    PlayerView* several = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8")),
                                channel(QStringLiteral("Two"), QStringLiteral("http://tv.example/two.m3u8"))});
    settle();
    EXPECT_TRUE(child(several, "previousButton")->isVisibleTo(several));
    child<SymbolButton>(several, "rotateButton")->click();
    settle();
    EXPECT_TRUE(child(several, "compactLogo")->isVisibleTo(several));
    EXPECT_TRUE(several->usesCompactLayout());
    child<SymbolButton>(several, "nextButton")->click();
    settle();
    EXPECT_EQ(engine->plays.last(), QStringLiteral("http://tv.example/two.m3u8"));
}

TEST_F(PlayerViewTest, SettingsMenuMarksTheModesInForceAndShareDropsCredentials)
{
    PlayerView* view = show({channel(QStringLiteral("X"), QStringLiteral("http://tv.example:8080/live/user/secret/7.ts"))});
    settle();
    child<SymbolButton>(view, "settingsMenu")->click();
    auto* popup = view->findChild<QMenu*>(QStringLiteral("settingsMenuPopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->actions().size(), 3);
    popup->close();
    QList<platform::ui::MenuItem> items = view->settingsMenuContent();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1].submenu.size(), 4);
    EXPECT_TRUE(items[1].submenu[0].checked);
    EXPECT_EQ(items[2].submenu.size(), 4);
    EXPECT_TRUE(items[2].submenu[0].checked);
    items[2].submenu[3].action();
    items = view->settingsMenuContent();
    EXPECT_TRUE(items[2].submenu[0].checked); // the fake engine is no libmpv engine: nothing changes
    EXPECT_FALSE(view->shareStream().contains(QStringLiteral("secret")));
    EXPECT_FALSE(view->shareStream().contains(QStringLiteral("user")));
    items[0].action();
    settle();
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);
}

TEST_F(PlayerViewTest, LockHidesTheControlsAndTheUnlockButtonHidesThreeSecondsAfterTheLastTap)
{
    PlayerView* view = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))});
    settle();
    child<SymbolButton>(view, "lockButton")->click();
    settle();
    EXPECT_TRUE(view->model()->isLock());
    EXPECT_FALSE(view->model()->isControlVisible());
    EXPECT_TRUE(view->isUnlockButtonVisible());
    clock.advance(2s);
    view->handleSurfaceTap();
    clock.advance(2s);
    EXPECT_TRUE(view->isUnlockButtonVisible());
    clock.advance(1s);
    EXPECT_FALSE(view->isUnlockButtonVisible());
    view->handleSurfaceTap();
    view->unlockFromButton();
    settle();
    EXPECT_FALSE(view->model()->isLock());
    EXPECT_TRUE(view->model()->isControlVisible());
    EXPECT_FALSE(view->isUnlockButtonVisible());
    view->handleSurfaceTap();
    EXPECT_FALSE(view->model()->isControlVisible());
}

TEST_F(PlayerViewTest, TheHUDShowsDuringADragAndHidesOneAndAHalfSecondsAfterIt)
{
    PlayerView* view = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))});
    settle();
    view->handleVerticalDrag({300, 400}, {3, 5}); // too short: nothing
    EXPECT_FALSE(view->gestureHUD().has_value());
    view->handleVerticalDrag({300, 400}, {0, -100});
    ASSERT_TRUE(view->gestureHUD().has_value());
    EXPECT_EQ(view->gestureHUD()->type, GestureControlKind::Type::volume);
    view->handleVerticalDrag({300, 400}, {-250, -300}); // crossing the middle keeps the side
    EXPECT_EQ(view->gestureHUD()->type, GestureControlKind::Type::volume);
    view->endVerticalDrag();
    clock.advance(1s);
    view->handleVerticalDrag({100, 400}, {0, 50});
    EXPECT_EQ(view->gestureHUD()->type, GestureControlKind::Type::brightness);
    clock.advance(1s);
    EXPECT_TRUE(view->gestureHUD().has_value());
    view->endVerticalDrag();
    clock.advance(1499ms);
    EXPECT_TRUE(view->gestureHUD().has_value());
    clock.advance(1ms);
    EXPECT_FALSE(view->gestureHUD().has_value());

    view->resize(390, 0); // a minimised window
    view->handleVerticalDrag({300, 0}, {0, -100});
    ASSERT_TRUE(view->gestureHUD().has_value());
    EXPECT_FALSE(std::isnan(view->gestureHUD()->level));
}

TEST_F(PlayerViewTest, TheReviewPromptIsAskedOnlyAfterThirtySecondsAndOnce)
{
    PlayerView* early = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))});
    settle();
    clock.advance(29s);
    early->closePlayer();
    EXPECT_FALSE(preferences.repository->reviewPromptHandled());

    PlayerView* late = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))});
    settle();
    clock.advance(30s);
    late->closePlayer();
    EXPECT_TRUE(preferences.repository->reviewPromptHandled());
}

namespace {

/// The widget's rectangle in `view`'s coordinates.
QRect placeIn(const QWidget* widget, const QWidget* view)
{
    return QRect(widget->mapTo(view, QPoint(0, 0)), widget->size());
}

bool isInside(const QWidget* widget, const QWidget* ancestor)
{
    return widget && ancestor && ancestor->isAncestorOf(widget) && widget->isVisibleTo(ancestor);
}

} // namespace

TEST_F(PlayerViewTest, ACardShowsWhileNothingPlaysAndGoesBackWhenPlaybackStarts)
{
    auto cards = std::make_shared<CardAdsService>();
    cards->available = 3;
    adsService = cards;
    engine->holds = true;
    PlayerView* view = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8")),
                             channel(QStringLiteral("Two"), QStringLiteral("http://tv.example/two.m3u8"))});
    settle();
    ASSERT_EQ(cards->cards.size(), 1);
    EXPECT_TRUE(isInside(cards->cards[0], child(view, "loadingOverlay")));
    EXPECT_EQ(cards->cards[0]->height(), 320);
    EXPECT_GT(placeIn(cards->cards[0], view).top(), placeIn(child(view, "loadingLogo"), view).bottom());

    engine->release();
    settle();
    EXPECT_TRUE(cards->cards[0].isNull());
    EXPECT_EQ(cards->closes, 1);

    // A failure takes a fresh card, under the message; a channel that plays gives it back.
    engine->holds = false;
    engine->fails = true;
    child<SymbolButton>(view, "nextButton")->click();
    settle();
    ASSERT_TRUE(child(view, "errorOverlay")->isVisible());
    ASSERT_EQ(cards->cards.size(), 2);
    EXPECT_TRUE(isInside(cards->cards[1], child(view, "errorOverlay")));
    EXPECT_GT(placeIn(cards->cards[1], view).top(), placeIn(child(view, "errorLabel"), view).bottom());
    engine->fails = false;
    child<SymbolButton>(view, "nextButton")->click();
    settle();
    EXPECT_TRUE(cards->cards[1].isNull());
    EXPECT_EQ(cards->closes, 2);

    // Pausing is a not-playing state of its own; closing gives its card back.
    child<SymbolButton>(view, "playPauseButton")->click();
    settle();
    ASSERT_EQ(cards->cards.size(), 3);
    EXPECT_TRUE(isInside(cards->cards[2], child(view, "pausedOverlay")));
    view->closePlayer();
    EXPECT_EQ(cards->closes, 3);
}

TEST_F(PlayerViewTest, ALowOrTurnedWindowPutsTheCardBesideANarrowStatusColumn)
{
    struct Case {
        const char* name;
        QSize size;
        bool turned;
        bool sideBySide;
        int cardHeight;
    };
    const Case cases[] = {
        {"upright", {390, 844}, false, false, 320},
        {"turned upright window", {390, 844}, true, true, 320},
        {"low window", {844, 390}, false, true, 176},
    };
    for (const Case& c : cases) {
        auto cards = std::make_shared<CardAdsService>();
        cards->available = 1;
        adsService = cards;
        engine->holds = true;
        PlayerView* view = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))}, c.size);
        if (c.turned) {
            child<SymbolButton>(view, "rotateButton")->click();
        }
        settle();
        ASSERT_EQ(cards->cards.size(), 1) << c.name;
        const QWidget* card = cards->cards[0];
        EXPECT_EQ(card->height(), c.cardHeight) << c.name;
        const QRect cardPlace = placeIn(card, view);
        const QWidget* logo = child(view, c.sideBySide ? "loadingCompactLogo" : "loadingLogo");
        ASSERT_TRUE(logo->isVisibleTo(view)) << c.name;
        EXPECT_FALSE(child(view, c.sideBySide ? "loadingLogo" : "loadingCompactLogo")->isVisibleTo(view)) << c.name;
        const QRect logoPlace = placeIn(logo, view);
        if (c.sideBySide) {
            EXPECT_EQ(cardPlace.left(), 12) << c.name;
            EXPECT_EQ(logo->parentWidget()->width(), 128) << c.name;
            EXPECT_EQ(placeIn(logo->parentWidget(), view).left(), cardPlace.right() + 1 + 12) << c.name;
            EXPECT_EQ(placeIn(logo->parentWidget(), view).right(), view->width() - 12 - 1) << c.name;
        } else {
            EXPECT_EQ(cardPlace.left(), 12) << c.name;
            EXPECT_EQ(cardPlace.width(), view->width() - 24) << c.name;
            EXPECT_GE(cardPlace.top(), logoPlace.bottom() + 8) << c.name;
        }
        engine->release();
        settle();
    }
}

TEST_F(PlayerViewTest, TheDeveloperSwitchShowsThePlaceholderWhichAReadyAdDoesNotReplace)
{
    platform::UserDefaults::standard().setBool(debugForceNativeAdCardKey, true);
    struct Restore {
        ~Restore() { platform::UserDefaults::standard().remove(debugForceNativeAdCardKey); }
    } restore;

    adsService = nullptr;
    engine->holds = true;
    PlayerView* withoutAds = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))});
    settle();
    auto* placeholder = withoutAds->findChild<DebugNativeAdFallbackView*>();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(isInside(placeholder, child(withoutAds, "loadingOverlay")));
    engine->release();
    settle();
    EXPECT_EQ(withoutAds->findChild<DebugNativeAdFallbackView*>(), nullptr);
    child<SymbolButton>(withoutAds, "playPauseButton")->click(); // paused
    settle();
    EXPECT_TRUE(isInside(withoutAds->findChild<DebugNativeAdFallbackView*>(), child(withoutAds, "pausedOverlay")));

    auto cards = std::make_shared<CardAdsService>();
    adsService = cards;
    engine->holds = true;
    PlayerView* view = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))});
    settle();
    ASSERT_NE(view->findChild<DebugNativeAdFallbackView*>(), nullptr);
    cards->available = 1;
    platform::NotificationCenter::defaultCenter().post(adsNativeAdReadyNotification);
    settle();
    EXPECT_NE(view->findChild<DebugNativeAdFallbackView*>(), nullptr);
    EXPECT_TRUE(cards->cards.isEmpty());
    view->closePlayer();
    EXPECT_EQ(view->findChild<DebugNativeAdFallbackView*>(), nullptr);
    EXPECT_EQ(cards->closes, 0);
    engine->release();
}

TEST_F(PlayerViewTest, AReadyAdArrivesWhileNothingPlaysAndNotAfterPlaybackStarted)
{
    auto cards = std::make_shared<CardAdsService>();
    adsService = cards;
    engine->holds = true;
    PlayerView* view = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))});
    settle();
    EXPECT_TRUE(cards->cards.isEmpty());
    cards->available = 2;
    platform::NotificationCenter::defaultCenter().post(adsNativeAdReadyNotification);
    settle();
    ASSERT_EQ(cards->cards.size(), 1);
    EXPECT_TRUE(isInside(cards->cards[0], child(view, "loadingOverlay")));
    platform::NotificationCenter::defaultCenter().post(adsNativeAdReadyNotification); // one on show stays
    settle();
    EXPECT_EQ(cards->cards.size(), 1);
    engine->release();
    settle();
    platform::NotificationCenter::defaultCenter().post(adsNativeAdReadyNotification);
    settle();
    EXPECT_EQ(cards->cards.size(), 1);
    EXPECT_EQ(cards->closes, 1);
}

TEST_F(PlayerViewTest, AHandledReviewStartsNoWaitAndAClosedPlayerRunsNoTimer)
{
    preferences.repository->setReviewPromptHandled(true);
    PlayerView* view = show({channel(QStringLiteral("One"), QStringLiteral("http://tv.example/one.m3u8"))});
    settle();
    EXPECT_EQ(clock.pendingCount(), 0);

    // Timers of a closed player are dropped with it: the HUD and the unlock button stay as they were.
    view->handleVerticalDrag({300, 400}, {0, -100});
    view->endVerticalDrag();
    child<SymbolButton>(view, "lockButton")->click();
    settle();
    EXPECT_GT(clock.pendingCount(), 0);
    view->closePlayer();
    EXPECT_EQ(clock.pendingCount(), 0);
    clock.advance(5s);
    EXPECT_TRUE(view->gestureHUD().has_value());
}

TEST_F(PlayerViewTest, TheRouteButtonListsTheSoundOutputsSwitchesToOneAndIsCounted)
{
    using platform::media::MediaPlayer;
    PlayerView* view = showWithMediaEngine(channel(QStringLiteral("One"), QStringLiteral("http://127.0.0.1:9/one.m3u8")));
    MediaPlayer* player = view->model()->avPlayer();
    ASSERT_NE(player, nullptr);
    const QVariantList devices = player->nodeProperty("audio-device-list").toList();
    ASSERT_FALSE(devices.isEmpty()); // libmpv always offers its automatic choice

    child<SymbolButton>(view, "routeButton")->click();
    ASSERT_FALSE(analytics->events.isEmpty());
    EXPECT_EQ(analytics->events.last().name, QStringLiteral("try_use_airplay"));
    EXPECT_FALSE(analytics->events.last().key.has_value());
    auto* menu = view->findChild<QMenu*>(QStringLiteral("routeMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), devices.size());
    const QString current = player->textProperty("audio-device").value_or(QString());
    for (int i = 0; i < devices.size(); ++i) {
        const QVariantMap device = devices[i].toMap();
        EXPECT_EQ(menu->actions()[i]->isChecked(), device.value(QStringLiteral("name")).toString() == current) << i;
    }
    const QString chosen = devices.last().toMap().value(QStringLiteral("name")).toString();
    menu->actions().last()->trigger();
    settle();
    EXPECT_EQ(player->textProperty("audio-device"), chosen);
}

TEST_F(PlayerViewTest, ALongChannelNameEndsInAnEllipsisWithinTheTitlesWidth)
{
    const QString name = QStringLiteral("A channel with a rather long name that never fits in the title");
    PlayerView* view = show({channel(name, QStringLiteral("http://tv.example/one.m3u8"))}, {844, 390});
    settle();
    auto* title = child<QLabel>(view, "playerChannelTitle");
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("A channel")));
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), 220);
    EXPECT_EQ(title->toolTip(), name);
}

TEST_F(PlayerViewTest, AQualityListThatArrivesAfterThePlayerClosedTouchesNothing)
{
    MediaServer server;
    server.slowDelay = std::chrono::milliseconds(400);
    PlayerView* view = showWithMediaEngine(
        channel(QStringLiteral("One"), server.url(QStringLiteral("/slow/vod/index.m3u8")).toString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->isLoading(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->isLoading(); }, 20000));
    const int answeredBefore = server.requestsEndingWith(QStringLiteral("vod/index.m3u8"));
    // With one video track the end of loading has just asked the address again for its variants; the
    // player closes while the answer is on its way.
    view->closePlayer();
    window.reset();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.requestsEndingWith(QStringLiteral("vod/index.m3u8")) > answeredBefore; }, 5000));
    // The late answer's continuation finds the screen gone and lets its reply go.
    EXPECT_TRUE(waitFor(repliesEnded));
}
