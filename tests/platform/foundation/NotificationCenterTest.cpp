#include "platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::Notification;
using platform::NotificationCenter;

namespace {

// Runs the event loop until `done` or a generous deadline; the machine may be loaded.
template <typename Condition>
bool processEventsUntil(Condition done)
{
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return done();
}

} // namespace

TEST(NotificationCenter, DeliversLaterOnTheContextThreadWithUserInfo)
{
    NotificationCenter center;
    QObject context;
    QList<Notification> received;
    center.addObserver(QStringLiteral("changed"), &context, [&](const Notification& n) { received.append(n); });
    center.addObserver(QStringLiteral("other"), &context, [&](const Notification& n) { received.append(n); });

    center.post(QStringLiteral("changed"), {{QStringLiteral("streamUrl"), QStringLiteral("http://a")}});
    EXPECT_TRUE(received.isEmpty()); // never inside post()
    std::thread poster([&] { center.post(QStringLiteral("changed")); });
    poster.join();

    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].name, QStringLiteral("changed"));
    EXPECT_EQ(received[0].userInfo.value(QStringLiteral("streamUrl")).toString(), QStringLiteral("http://a"));
    EXPECT_TRUE(received[1].userInfo.isEmpty());
}

TEST(NotificationCenter, DeliversOnAWorkerContextsThread)
{
    NotificationCenter center;
    QThread worker;
    worker.start();
    auto* context = new QObject;
    context->moveToThread(&worker);
    std::atomic<QThread*> ranOn{nullptr};
    center.addObserver(QStringLiteral("n"), context, [&](const Notification&) { ranOn = QThread::currentThread(); });
    center.post(QStringLiteral("n"));
    ASSERT_TRUE(processEventsUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), &worker);
    QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
}

TEST(NotificationCenter, DestroyedContextGetsNothingEvenWhenAlreadyQueued)
{
    NotificationCenter center;
    int calls = 0;
    auto* context = new QObject;
    center.addObserver(QStringLiteral("n"), context, [&](const Notification&) { ++calls; });
    center.post(QStringLiteral("n"));
    delete context;
    center.post(QStringLiteral("n"));
    QObject witness;
    bool witnessed = false;
    center.addObserver(QStringLiteral("n"), &witness, [&](const Notification&) { witnessed = true; });
    center.post(QStringLiteral("n"));
    ASSERT_TRUE(processEventsUntil([&] { return witnessed; }));
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, RemovedObserverGetsNothingEvenWhenAlreadyQueued)
{
    NotificationCenter center;
    QObject context;
    int removedCalls = 0;
    int keptCalls = 0;
    const NotificationCenter::Token removed =
        center.addObserver(QStringLiteral("n"), &context, [&](const Notification&) { ++removedCalls; });
    center.addObserver(QStringLiteral("n"), &context, [&](const Notification&) { ++keptCalls; });
    center.post(QStringLiteral("n"));
    center.removeObserver(removed);
    center.removeObserver(removed);
    center.removeObserver(NotificationCenter::Token());
    center.post(QStringLiteral("n"));
    ASSERT_TRUE(processEventsUntil([&] { return keptCalls == 2; }));
    EXPECT_EQ(removedCalls, 0);
}

TEST(NotificationCenter, ContextMayOutliveTheCenter)
{
    QObject context;
    {
        NotificationCenter center;
        center.addObserver(QStringLiteral("n"), &context, [](const Notification&) {});
    }
    SUCCEED(); // destroying the context later touches no freed center
}

TEST(NotificationCenter, AnObservationEndsWithItsValueEvenWhenAlreadyQueued)
{
    NotificationCenter center;
    QObject context;
    int received = 0;
    auto observation = center.observe(QStringLiteral("changed"), &context, [&](const Notification&) { ++received; });
    NotificationCenter::Observation moved = std::move(observation);
    EXPECT_FALSE(observation.isActive());
    center.post(QStringLiteral("changed"));
    EXPECT_TRUE(processEventsUntil([&] { return received == 1; }));

    center.post(QStringLiteral("changed"));
    moved = NotificationCenter::Observation(); // assigned over: the observer goes before delivery
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received, 1);
}
