#pragma once
// The real parts of the add use case for tests: an SQLite file in a temp dir, the repositories,
// the M3U parser and the network client. VEXA_HOME points into the temp dir as well.

#include "core/DomainError.h"
#include "data/SQLiteRepositories.h"
#include "data/SQLiteStore.h"
#include "net/AddPlaylistUseCase.h"
#include "net/M3UPlaylistParser.h"
#include "net/URLSessionNetworkClient.h"
#include "platform/async/WaitForTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

class StoredLibrary : public ::testing::Test {
protected:
    StoredLibrary() { qputenv("VEXA_HOME", home.path().toUtf8()); }

    TempDir home;
    std::shared_ptr<SQLiteStore> store = std::make_shared<SQLiteStore>(home.file(QStringLiteral("Vexa.db3")));
    std::shared_ptr<SQLiteRepositories> repositories = std::make_shared<SQLiteRepositories>(store);
    std::shared_ptr<NetworkClient> client = std::make_shared<URLSessionNetworkClient>();
    AddPlaylistUseCase useCase{repositories, repositories, std::make_shared<M3UPlaylistParser>(), client};

    QList<Playlist> playlists() { return platform::waitForTask(repositories->fetchPlaylists()); }
    QList<Channel> channels(qint64 playlistId)
    {
        return platform::waitForTask(repositories->fetchPlaylistChannels(playlistId));
    }
    QList<Channel> allChannels() { return platform::waitForTask(repositories->fetchAllChannels()); }

    /// Every later INSERT into Channels fails, as a full disk or a broken file would make it.
    void failChannelInserts()
    {
        store->execute(QStringLiteral("CREATE TRIGGER fail_channel_inserts BEFORE INSERT ON Channels "
                                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    }
};

/// Runs `task` and returns the DomainError it fails with; fails the test when it succeeds or
/// throws anything else.
template <typename T>
DomainError domainErrorOf(QCoro::Task<T> task)
{
    try {
        platform::waitForTask(std::move(task));
    } catch (const DomainError& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "failed with another error: " << other.what();
        return DomainError::persistence(QStringLiteral("<other error>"));
    }
    ADD_FAILURE() << "did not fail";
    return DomainError::persistence(QStringLiteral("<no error>"));
}

/// An M3U text with `count` entries "Channel <i>" at "http://streams.example/<i>.ts".
inline QByteArray m3uText(int count, int firstNumber = 0)
{
    QByteArray text("#EXTM3U\n");
    for (int i = firstNumber; i < firstNumber + count; ++i) {
        text += "#EXTINF:-1 group-title=\"Group " + QByteArray::number(i % 10) + "\",Channel " + QByteArray::number(i)
            + "\nhttp://streams.example/" + QByteArray::number(i) + ".ts\n";
    }
    return text;
}
