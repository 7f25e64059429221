#include "data/SQLiteRepositories.h"

#include "core/DomainError.h"
#include "core/XtreamStoredCredentials.h"
#include "platform/async/Background.h"
#include "platform/security/Keychain.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

const QString channelColumns =
    QStringLiteral("Id, Name, GroupName, ImageUrl, StreamUrl, IsFavourite, RecentPlayDateTime, ParentPlaylistId");
const QString insertChannel = QStringLiteral(
    "INSERT INTO Channels (Name, GroupName, ImageUrl, StreamUrl, IsFavourite, RecentPlayDateTime, ParentPlaylistId) "
    "VALUES (?, ?, ?, ?, ?, ?, ?);");
const QString deletePlaylistChannels = QStringLiteral("DELETE FROM Channels WHERE ParentPlaylistId = ?;");

QString channelQuery(const QString& rest)
{
    return QStringLiteral("SELECT ") + channelColumns + QStringLiteral(" FROM Channels ") + rest;
}

QString playlistChannelsQuery()
{
    return channelQuery(QStringLiteral("WHERE ParentPlaylistId = ? ORDER BY Name;"));
}

SQLiteValue date(const std::optional<QDateTime>& value)
{
    if (!value) {
        return SQLiteNull{};
    }
    return static_cast<double>(value->toMSecsSinceEpoch()) / 1000.0;
}

SQLiteValue flag(bool value)
{
    return qint64(value ? 1 : 0);
}

SQLiteParameters channelValues(const Channel& channel)
{
    return {channel.name,       channel.group,        channel.imageUrl,         channel.streamUrl,
            flag(channel.isFavourite), date(channel.recentPlayDateTime), channel.parentPlaylistId};
}

Channel channelOf(const SQLiteRow& row)
{
    Channel channel;
    channel.id = row.integer(u"Id").value_or(0);
    channel.name = row.text(u"Name").value_or(QString());
    channel.group = row.text(u"GroupName").value_or(QString());
    channel.imageUrl = row.text(u"ImageUrl").value_or(QString());
    channel.streamUrl = row.text(u"StreamUrl").value_or(QString());
    channel.isFavourite = row.integer(u"IsFavourite") == 1;
    if (const std::optional<double> seconds = row.real(u"RecentPlayDateTime")) {
        channel.recentPlayDateTime = QDateTime::fromMSecsSinceEpoch(std::llround(*seconds * 1000.0), Qt::UTC);
    }
    channel.parentPlaylistId = row.integer(u"ParentPlaylistId").value_or(0);
    return channel;
}

Playlist playlistOf(const SQLiteRow& row)
{
    Playlist playlist;
    playlist.id = row.integer(u"Id").value_or(0);
    playlist.name = row.text(u"Name").value_or(QString());
    playlist.link = row.text(u"Link").value_or(QString());
    playlist.count = row.integer(u"Count").value_or(0);
    const std::optional<PlaylistSourceKind> kind =
        playlistSourceKindFromRawValue(row.integer(u"SourceKind").value_or(0));
    playlist.sourceKind = kind.value_or(PlaylistSourceKind::m3u);
    return playlist;
}

TeleProgramSource sourceOf(const SQLiteRow& row)
{
    TeleProgramSource source;
    source.id = row.integer(u"Id").value_or(0);
    source.programId = row.integer(u"ProgramId").value_or(0);
    source.link = row.text(u"Link").value_or(QString());
    source.name = row.text(u"Name").value_or(QString());
    source.count = row.integer(u"ChannelCount").value_or(0);
    return source;
}

void insertEach(SQLiteStore& store, const QList<Channel>& channels)
{
    for (const Channel& channel : channels) {
        store.execute(insertChannel, channelValues(channel));
    }
}

/// The keychain entry of a deleted Xtream Codes playlist goes once no other playlist uses it.
void removeUnusedPassword(SQLiteStore& store, const Playlist& deleted)
{
    const auto account = XtreamStoredCredentials::serverAndUsername(deleted.link);
    if (!account) {
        return;
    }
    auto isStillUsed = [&store, &account] {
        const SQLiteRows remaining = store.query(QStringLiteral("SELECT Link FROM Playlists WHERE SourceKind = ?;"),
                                                 {rawValue(PlaylistSourceKind::xtream)});
        return std::any_of(remaining.begin(), remaining.end(), [&account](const SQLiteRow& row) {
            return XtreamStoredCredentials::serverAndUsername(row.text(u"Link").value_or(QString())) == account;
        });
    };
    try {
        XtreamStoredCredentials::removePasswordIfUnused(account->first, account->second, isStillUsed);
    } catch (const platform::keychain::KeychainError&) {
        // Ignored: the playlist is gone; a stale entry only costs space in the keychain.
    }
}

} // namespace

SQLiteRepositories::SQLiteRepositories(std::shared_ptr<SQLiteStore> store) : store(std::move(store)) {}

QList<Channel> SQLiteRepositories::queryChannels(SQLiteStore& store, const QString& statement,
                                                 const SQLiteParameters& parameters)
{
    // A vector grows by moving its channels; the list is made once, at the end.
    std::vector<Channel> channels;
    store.queryEach(statement, parameters, [&channels](const SQLiteRow& row) { channels.push_back(channelOf(row)); });
    return QList<Channel>(std::make_move_iterator(channels.begin()), std::make_move_iterator(channels.end()));
}

// PlaylistRepository

QCoro::Task<QList<Playlist>> SQLiteRepositories::fetchPlaylists()
{
    auto work = [store = store] {
        QList<Playlist> playlists;
        for (const SQLiteRow& row : store->query(QStringLiteral("SELECT Id, Name, Link, Count, SourceKind FROM Playlists ORDER BY Name;"))) {
            playlists.append(playlistOf(row));
        }
        return playlists;
    };
    co_return co_await platform::runInBackground(std::move(work));
}

QCoro::Task<qint64> SQLiteRepositories::insertPlaylist(Playlist playlist)
{
    auto work = [store = store, playlist = std::move(playlist)] {
        return store->insert(QStringLiteral("INSERT INTO Playlists (Name, Link, Count, SourceKind) VALUES (?, ?, ?, ?);"),
                             {playlist.name, playlist.link, playlist.count, rawValue(playlist.sourceKind)});
    };
    co_return co_await platform::runInBackground(std::move(work));
}

QCoro::Task<void> SQLiteRepositories::renamePlaylist(Playlist playlist)
{
    auto work = [store = store, playlist = std::move(playlist)] {
        store->execute(QStringLiteral("UPDATE Playlists SET Name = ? WHERE Id = ?;"), {playlist.name, playlist.id});
    };
    co_await platform::runInBackground(std::move(work));
}

QCoro::Task<void> SQLiteRepositories::updatePlaylistCount(qint64 playlistId, qint64 count)
{
    auto work = [store = store, playlistId, count] {
        store->execute(QStringLiteral("UPDATE Playlists SET Count = ? WHERE Id = ?;"), {count, playlistId});
    };
    co_await platform::runInBackground(std::move(work));
}

QCoro::Task<void> SQLiteRepositories::deletePlaylist(Playlist playlist)
{
    auto work = [store = store, playlist = std::move(playlist)] {
        store->transaction([&] {
            store->execute(deletePlaylistChannels, {playlist.id});
            store->execute(QStringLiteral("DELETE FROM Playlists WHERE Id = ?;"), {playlist.id});
        });
        if (playlist.sourceKind == PlaylistSourceKind::xtream) {
            removeUnusedPassword(*store, playlist);
        }
    };
    co_await platform::runInBackground(std::move(work));
}

QCoro::Task<QList<Channel>> SQLiteRepositories::fetchPlaylistChannels(qint64 playlistId)
{
    auto work = [store = store, playlistId] {
        return queryChannels(*store, playlistChannelsQuery(), {playlistId});
    };
    co_return co_await platform::runInBackground(std::move(work));
}

// ChannelRepository

QCoro::Task<void> SQLiteRepositories::deleteChannels(qint64 playlistId)
{
    auto work = [store = store, playlistId] {
        store->execute(deletePlaylistChannels, {playlistId});
    };
    co_await platform::runInBackground(std::move(work));
}

QCoro::Task<void> SQLiteRepositories::insertChannels(QList<Channel> channels)
{
    auto work = [store = store, channels = std::move(channels)] {
        if (channels.isEmpty()) {
            return;
        }
        store->transaction([&] { insertEach(*store, channels); });
    };
    co_await platform::runInBackground(std::move(work));
}

QCoro::Task<QList<Channel>> SQLiteRepositories::fetchAllChannels()
{
    auto work = [store = store] {
        return queryChannels(*store, channelQuery(QStringLiteral("ORDER BY Name;")));
    };
    co_return co_await platform::runInBackground(std::move(work));
}

QCoro::Task<QList<Channel>> SQLiteRepositories::fetchChannelsInGroup(qint64 playlistId, QString group)
{
    auto work = [store = store, playlistId, group = std::move(group)] {
        return queryChannels(*store,
                             channelQuery(QStringLiteral("WHERE ParentPlaylistId = ? AND GroupName = ? ORDER BY Name;")),
                             {playlistId, group});
    };
    co_return co_await platform::runInBackground(std::move(work));
}

QCoro::Task<QList<ChannelGroup>> SQLiteRepositories::fetchGroups(qint64 playlistId)
{
    auto work = [store = store, playlistId] {
        QList<ChannelGroup> groups;
        const SQLiteRows rows = store->query(
            QStringLiteral("SELECT GroupName, COUNT(*) AS Cnt FROM Channels WHERE ParentPlaylistId = ? AND "
                           "GroupName != '' GROUP BY GroupName ORDER BY GroupName;"),
            {playlistId});
        for (const SQLiteRow& row : rows) {
            groups.append(ChannelGroup{row.text(u"GroupName").value_or(QString()), row.integer(u"Cnt").value_or(0)});
        }
        return groups;
    };
    co_return co_await platform::runInBackground(std::move(work));
}

QCoro::Task<QList<Channel>> SQLiteRepositories::fetchFavourites(std::optional<QString> group)
{
    auto work = [store = store, group = std::move(group)] {
        if (!group || group->isEmpty()) {
            return queryChannels(*store, channelQuery(QStringLiteral("WHERE IsFavourite = 1 ORDER BY Name;")));
        }
        return queryChannels(*store, channelQuery(QStringLiteral("WHERE IsFavourite = 1 AND GroupName = ? ORDER BY Name;")),
                             {*group});
    };
    co_return co_await platform::runInBackground(std::move(work));
}

QCoro::Task<QList<Channel>> SQLiteRepositories::fetchRecent(std::optional<QString> group)
{
    auto work = [store = store, group = std::move(group)] {
        if (!group || group->isEmpty()) {
            return queryChannels(*store, channelQuery(QStringLiteral(
                                             "WHERE RecentPlayDateTime IS NOT NULL ORDER BY RecentPlayDateTime DESC LIMIT 100;")));
        }
        return queryChannels(*store,
                             channelQuery(QStringLiteral("WHERE RecentPlayDateTime IS NOT NULL AND GroupName = ? "
                                                         "ORDER BY RecentPlayDateTime DESC LIMIT 100;")),
                             {*group});
    };
    co_return co_await platform::runInBackground(std::move(work));
}

QCoro::Task<void> SQLiteRepositories::updateChannel(Channel channel)
{
    auto work = [store = store, channel = std::move(channel)] {
        store->execute(QStringLiteral("UPDATE Channels SET Name = ?, GroupName = ?, ImageUrl = ?, StreamUrl = ?, "
                                      "IsFavourite = ?, RecentPlayDateTime = ? WHERE Id = ?;"),
                       {channel.name, channel.group, channel.imageUrl, channel.streamUrl, flag(channel.isFavourite),
                        date(channel.recentPlayDateTime), channel.id});
    };
    co_await platform::runInBackground(std::move(work));
}

QCoro::Task<bool> SQLiteRepositories::updateFavourite(qint64 channelId, bool isFavourite)
{
    auto work = [store = store, channelId, isFavourite] {
        return store->update(QStringLiteral("UPDATE Channels SET IsFavourite = ? WHERE Id = ?;"),
                             {flag(isFavourite), channelId}) > 0;
    };
    co_return co_await platform::runInBackground(std::move(work));
}

QCoro::Task<bool> SQLiteRepositories::updateRecentPlayDateTime(qint64 channelId, QDateTime playedAt)
{
    auto work = [store = store, channelId, playedAt = std::move(playedAt)] {
        return store->update(QStringLiteral("UPDATE Channels SET RecentPlayDateTime = ? WHERE Id = ?;"),
                             {date(playedAt), channelId}) > 0;
    };
    co_return co_await platform::runInBackground(std::move(work));
}

QCoro::Task<void> SQLiteRepositories::recordRecentPlay(QString streamUrl, QString name)
{
    auto work = [store = store, streamUrl = std::move(streamUrl), name = std::move(name)] {
        const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        store->execute(QStringLiteral("UPDATE Channels SET RecentPlayDateTime = ? WHERE StreamUrl = ?;"), {now, streamUrl});
        store->execute(
            QStringLiteral("INSERT INTO Channels (Name, GroupName, ImageUrl, StreamUrl, IsFavourite, RecentPlayDateTime, "
                           "ParentPlaylistId) SELECT ?, ?, ?, ?, ?, ?, ? WHERE NOT EXISTS "
                           "(SELECT 1 FROM Channels WHERE StreamUrl = ?);"),
            {name, QString(), QString(), streamUrl, qint64(0), now, qint64(0), streamUrl});
    };
    co_await platform::runInBackground(std::move(work));
}

QCoro::Task<void> SQLiteRepositories::replacePlaylistChannels(qint64 playlistId, qint64 count, ChannelMerge merge)
{
    auto work = [store = store, playlistId, count, merge = std::move(merge)] {
        store->transaction([&] {
            // The count goes first: it tells whether the playlist still exists, and once it is
            // written no delete of the playlist can come between the read and the inserts below.
            if (store->update(QStringLiteral("UPDATE Playlists SET Count = ? WHERE Id = ?;"), {count, playlistId}) == 0) {
                throw DomainError::persistence(QStringLiteral("Playlist no longer exists"));
            }
            const QList<Channel> rows = merge(queryChannels(*store, playlistChannelsQuery(), {playlistId}));
            store->execute(deletePlaylistChannels, {playlistId});
            insertEach(*store, rows);
        });
    };
    co_await platform::runInBackground(std::move(work));
}

// TeleProgramRepository

QCoro::Task<QList<TeleProgramSource>> SQLiteRepositories::fetchSources()
{
    auto work = [store = store] {
        QList<TeleProgramSource> sources;
        for (const SQLiteRow& row :
             store->query(QStringLiteral("SELECT Id, ProgramId, Link, Name, ChannelCount FROM Teleprogram ORDER BY Name;"))) {
            sources.append(sourceOf(row));
        }
        return sources;
    };
    co_return co_await platform::runInBackground(std::move(work));
}

QCoro::Task<qint64> SQLiteRepositories::insertSource(TeleProgramSource source)
{
    auto work = [store = store, source = std::move(source)] {
        return store->insert(
            QStringLiteral("INSERT OR IGNORE INTO Teleprogram (ProgramId, Link, Name, ChannelCount) VALUES (?, ?, ?, ?);"),
            {source.programId, source.link, source.name, source.count});
    };
    co_return co_await platform::runInBackground(std::move(work));
}

QCoro::Task<void> SQLiteRepositories::updateSource(TeleProgramSource source)
{
    auto work = [store = store, source = std::move(source)] {
        store->execute(QStringLiteral("UPDATE Teleprogram SET Name = ?, ChannelCount = ? WHERE Id = ?;"),
                       {source.name, source.count, source.id});
    };
    co_await platform::runInBackground(std::move(work));
}

QCoro::Task<void> SQLiteRepositories::updateSourceCount(qint64 id, qint64 count)
{
    auto work = [store = store, id, count] {
        store->execute(QStringLiteral("UPDATE Teleprogram SET ChannelCount = ? WHERE Id = ?;"), {count, id});
    };
    co_await platform::runInBackground(std::move(work));
}

QCoro::Task<void> SQLiteRepositories::deleteSource(TeleProgramSource source)
{
    auto work = [store = store, id = source.id] {
        store->execute(QStringLiteral("DELETE FROM Teleprogram WHERE Id = ?;"), {id});
    };
    co_await platform::runInBackground(std::move(work));
}
