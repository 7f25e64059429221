#include "platform/async/Background.h"
#include "platform/async/WaitForTask.h"
#include "platform/security/Keychain.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <thread>

namespace keychain = platform::keychain;

namespace {

// The keyring outlives test runs: every test uses servers of its own.
QString uniqueServer()
{
    return QStringLiteral("http://") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".test:8080");
}

} // namespace

TEST(Keychain, SetReadReplaceAndDelete)
{
    const QString server = uniqueServer();
    const QString account = QStringLiteral("user");
    EXPECT_EQ(keychain::internetPassword(server, account), std::nullopt);

    keychain::setInternetPassword(server, account, QStringLiteral("first"));
    EXPECT_EQ(keychain::internetPassword(server, account), QStringLiteral("first"));
    keychain::setInternetPassword(server, account, QStringLiteral("sécond ü"));
    EXPECT_EQ(keychain::internetPassword(server, account), QStringLiteral("sécond ü"));

    keychain::deleteInternetPassword(server, account);
    EXPECT_EQ(keychain::internetPassword(server, account), std::nullopt);
    EXPECT_NO_THROW(keychain::deleteInternetPassword(server, account)); // missing entry: no error
}

TEST(Keychain, EntriesOfDifferentServerAndAccountPairsNeverCollide)
{
    const QString base = uniqueServer();
    // Joined naively both pairs would read "<base>:a:b".
    keychain::setInternetPassword(base + QStringLiteral(":a"), QStringLiteral("b"), QStringLiteral("one"));
    keychain::setInternetPassword(base, QStringLiteral("a:b"), QStringLiteral("two"));
    keychain::setInternetPassword(base, QStringLiteral("A:B"), QStringLiteral("three"));
    EXPECT_EQ(keychain::internetPassword(base + QStringLiteral(":a"), QStringLiteral("b")), QStringLiteral("one"));
    EXPECT_EQ(keychain::internetPassword(base, QStringLiteral("a:b")), QStringLiteral("two"));
    EXPECT_EQ(keychain::internetPassword(base, QStringLiteral("A:B")), QStringLiteral("three"));
    keychain::deleteInternetPassword(base + QStringLiteral(":a"), QStringLiteral("b"));
    EXPECT_EQ(keychain::internetPassword(base, QStringLiteral("a:b")), QStringLiteral("two"));
    keychain::deleteInternetPassword(base, QStringLiteral("a:b"));
    keychain::deleteInternetPassword(base, QStringLiteral("A:B"));
}

TEST(Keychain, WorksFromPoolThreadsAndPlainThreadsAtOnce)
{
    const QString server = uniqueServer();
    auto fromPool = [server] {
        keychain::setInternetPassword(server, QStringLiteral("pool"), QStringLiteral("p"));
        return keychain::internetPassword(server, QStringLiteral("pool"));
    };
    auto poolTask = platform::runInBackground(std::move(fromPool));
    std::optional<QString> fromThread;
    std::thread thread([&] {
        keychain::setInternetPassword(server, QStringLiteral("thread"), QStringLiteral("t"));
        fromThread = keychain::internetPassword(server, QStringLiteral("thread"));
    });
    EXPECT_EQ(platform::waitForTask(std::move(poolTask)), QStringLiteral("p"));
    thread.join();
    EXPECT_EQ(fromThread, QStringLiteral("t"));
    keychain::deleteInternetPassword(server, QStringLiteral("pool"));
    keychain::deleteInternetPassword(server, QStringLiteral("thread"));
}

// Runs itself again in a child process whose session bus does not exist.
TEST(Keychain, MissingSecretServiceFailsWithAClearError)
{
    if (qEnvironmentVariableIsSet("VEXA_KEYCHAIN_CHILD")) {
        try {
            keychain::internetPassword(QStringLiteral("http://nowhere.test"), QStringLiteral("u"), std::chrono::seconds(20));
            ADD_FAILURE() << "read without a Secret Service succeeded";
        } catch (const keychain::KeychainError& error) {
            std::printf("KEYCHAIN-ERROR: %s\n", error.what());
        }
        try {
            keychain::setInternetPassword(QStringLiteral("http://nowhere.test"), QStringLiteral("u"), QStringLiteral("secret-value"),
                                          std::chrono::seconds(20));
            ADD_FAILURE() << "write without a Secret Service succeeded";
        } catch (const keychain::KeychainError& error) {
            EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("secret-value")));
        }
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VEXA_KEYCHAIN_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/vexa-test-bus"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Keychain.MissingSecretServiceFailsWithAClearError")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("KEYCHAIN-ERROR: Keychain unavailable"))) << output.toStdString();
}
