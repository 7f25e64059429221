#include "platform/foundation/NetworkReplies.h"

#include "tests/net/ConsoleCapture.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

/// An address on loopback where nothing listens: a request to it fails with a refused connection.
QUrl refusingAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

} // namespace

TEST(NetworkReplies, AFailedReplyStoppedBeforeItFinishedGetsNoSecondError)
{
    ConsoleCapture console;
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(refusingAddress())));
    // The moment a posted or timed abort can meet: the error is set, the reply has not finished.
    bool stoppedAfterTheError = false;
    QObject::connect(reply.get(), &QNetworkReply::errorOccurred, reply.get(), [&] {
        stoppedAfterTheError = !reply->isFinished();
        platform::abortUnlessEnded(*reply);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
    EXPECT_TRUE(stoppedAfterTheError);
    EXPECT_EQ(reply->error(), QNetworkReply::ConnectionRefusedError);
    EXPECT_TRUE(console.warnings().isEmpty()) << console.warnings().join(u'\n').toStdString();
}

TEST(NetworkReplies, ARunningReplyIsStoppedAtOnce)
{
    ConsoleCapture console;
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(refusingAddress())));
    platform::abortUnlessEnded(*reply);
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    EXPECT_TRUE(console.warnings().isEmpty()) << console.warnings().join(u'\n').toStdString();
}
