#pragma once
// Stored playlists, channels and guide sources over the one SQLite store.
//
// Threading: every operation may be called from any thread with a Qt event loop; it leaves the
// caller's thread for the shared pool at once, runs its statements there through the store and
// resumes the caller. Failures are the store's DomainError::persistence, passed on unchanged.
// Operations of several statements are not atomic unless they say so.

#include "core/ChannelRepository.h"
#include "core/PlaylistRepository.h"
#include "core/TeleProgramRepository.h"
#include "data/SQLiteStore.h"

#include <memory>

class SQLiteRepositories final : public PlaylistRepository, public ChannelRepository, public TeleProgramRepository {
public:
    explicit SQLiteRepositories(std::shared_ptr<SQLiteStore> store);

    // PlaylistRepository
    QCoro::Task<QList<Playlist>> fetchPlaylists() override;
    QCoro::Task<qint64> insertPlaylist(Playlist playlist) override;
    QCoro::Task<void> renamePlaylist(Playlist playlist) override;
    QCoro::Task<void> updatePlaylistCount(qint64 playlistId, qint64 count) override;
    /// For the last Xtream Codes playlist of a server and user name also deletes its keychain
    /// entry; a keychain failure there is ignored.
    QCoro::Task<void> deletePlaylist(Playlist playlist) override;
    QCoro::Task<QList<Channel>> fetchPlaylistChannels(qint64 playlistId) override;

    // ChannelRepository
    QCoro::Task<void> deleteChannels(qint64 playlistId) override;
    QCoro::Task<void> insertChannels(QList<Channel> channels) override;
    QCoro::Task<QList<Channel>> fetchAllChannels() override;
    QCoro::Task<QList<Channel>> fetchChannelsInGroup(qint64 playlistId, QString group) override;
    QCoro::Task<QList<ChannelGroup>> fetchGroups(qint64 playlistId) override;
    QCoro::Task<QList<Channel>> fetchFavourites(std::optional<QString> group) override;
    QCoro::Task<QList<Channel>> fetchRecent(std::optional<QString> group) override;
    QCoro::Task<void> updateChannel(Channel channel) override;
    QCoro::Task<bool> updateFavourite(qint64 channelId, bool isFavourite) override;
    QCoro::Task<bool> updateRecentPlayDateTime(qint64 channelId, QDateTime playedAt) override;
    QCoro::Task<void> recordRecentPlay(QString streamUrl, QString name) override;
    QCoro::Task<void> replacePlaylistChannels(qint64 playlistId, qint64 count, ChannelMerge merge) override;

    // TeleProgramRepository
    QCoro::Task<QList<TeleProgramSource>> fetchSources() override;
    QCoro::Task<qint64> insertSource(TeleProgramSource source) override;
    QCoro::Task<void> updateSource(TeleProgramSource source) override;
    QCoro::Task<void> updateSourceCount(qint64 id, qint64 count) override;
    QCoro::Task<void> deleteSource(TeleProgramSource source) override;

    /// Runs a channel query and maps its rows, in order. Synchronous, on the calling thread.
    static QList<Channel> queryChannels(SQLiteStore& store, const QString& statement,
                                        const SQLiteParameters& parameters = {});

private:
    std::shared_ptr<SQLiteStore> store;
};
