#include "core/XtreamStoredCredentials.h"
#include "data/SQLiteRepositories.h"
#include "platform/async/WaitForTask.h"
#include "platform/security/Keychain.h"
#include "tests/support/TempDir.h"

#include <QUuid>

#include <gtest/gtest.h>

using platform::waitForTask;

TEST(XtreamPassword, PlaylistsOfOneAccountShareTheEntryUntilTheLastIsDeleted)
{
    TempDir dir;
    auto store = std::make_shared<SQLiteStore>(dir.file(QStringLiteral("Vexa.db3")));
    SQLiteRepositories repositories(store);
    const XtreamStoredCredentials credentials{
        QStringLiteral("http://") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".test:80"),
        QStringLiteral("o'neil"), QStringLiteral("pa\"ss")};
    const QString link = XtreamStoredCredentials::jsonText(credentials);
    EXPECT_FALSE(link.contains(QStringLiteral("password")));

    Playlist first{0, QStringLiteral("First"), link, 3, PlaylistSourceKind::xtream};
    Playlist second{0, QStringLiteral("Second"), link, 3, PlaylistSourceKind::xtream};
    first.id = waitForTask(repositories.insertPlaylist(first));
    XtreamStoredCredentials::storePassword(credentials);
    second.id = waitForTask(repositories.insertPlaylist(second));
    XtreamStoredCredentials::storePassword(credentials);
    // Another account, members in another order: it does not keep this entry alive.
    const Playlist other{0, QStringLiteral("Unrelated"), QStringLiteral("{\"username\":\"someone\",\"baseURL\":\"http://other.test\"}"), 1,
                         PlaylistSourceKind::xtream};
    waitForTask(repositories.insertPlaylist(other));

    EXPECT_EQ(XtreamStoredCredentials::fromLink(first.link), credentials);
    EXPECT_EQ(XtreamStoredCredentials::fromLink(second.link), credentials);

    waitForTask(repositories.deletePlaylist(first));
    EXPECT_EQ(XtreamStoredCredentials::fromLink(second.link), credentials);

    waitForTask(repositories.deletePlaylist(second));
    EXPECT_EQ(XtreamStoredCredentials::fromLink(second.link), std::nullopt);
    EXPECT_EQ(platform::keychain::internetPassword(credentials.baseURL, credentials.username), std::nullopt);
}

TEST(XtreamPassword, LinkWithItsOwnPasswordIsReadWithoutTheKeychain)
{
    const QString link = QStringLiteral("{\"baseURL\":\"http://never-stored.test\",\"username\":\"u\",\"password\":\"inline\",\"x\":1}");
    EXPECT_EQ(XtreamStoredCredentials::fromLink(link),
              (XtreamStoredCredentials{QStringLiteral("http://never-stored.test"), QStringLiteral("u"), QStringLiteral("inline")}));
    EXPECT_EQ(XtreamStoredCredentials::fromLink(QStringLiteral("file://")), std::nullopt);
    EXPECT_EQ(XtreamStoredCredentials::fromLink(QStringLiteral("{\"baseURL\":\"http://unknown-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                                QStringLiteral(".test\",\"username\":\"u\"}")),
              std::nullopt);
}
