#pragma once
// Stored channels. Every operation leaves the caller's thread for the shared pool and resumes the
// caller; failures are the store's DomainError (persistence), passed on unchanged.

#include "core/Channel.h"
#include "core/ChannelGroup.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <optional>

class ChannelRepository {
public:
    virtual ~ChannelRepository() = default;

    virtual QCoro::Task<void> deleteChannels(qint64 playlistId) = 0;
    /// All rows or none: the inserts run in one transaction. Ids of the given channels are ignored.
    virtual QCoro::Task<void> insertChannels(QList<Channel> channels) = 0;
    virtual QCoro::Task<QList<Channel>> fetchAllChannels() = 0;
    virtual QCoro::Task<QList<Channel>> fetchChannelsInGroup(qint64 playlistId, QString group) = 0;
    virtual QCoro::Task<QList<ChannelGroup>> fetchGroups(qint64 playlistId) = 0;
    /// No group, or an empty one: favourites of every group.
    virtual QCoro::Task<QList<Channel>> fetchFavourites(std::optional<QString> group) = 0;
    /// Newest first, at most 100. No group, or an empty one: every group.
    virtual QCoro::Task<QList<Channel>> fetchRecent(std::optional<QString> group) = 0;
    virtual QCoro::Task<void> updateChannel(Channel channel) = 0;
    /// Writes only the favourite mark of the row with this id. Answers false when no row has the
    /// id (id 0, or a row replaced by a refresh since it was read): nothing was stored then.
    virtual QCoro::Task<bool> updateFavourite(qint64 channelId, bool isFavourite) = 0;
    /// Writes only the last-play time of the row with this id; answers like updateFavourite().
    virtual QCoro::Task<bool> updateRecentPlayDateTime(qint64 channelId, QDateTime playedAt) = 0;
    /// Stamps every channel with this address; adds a channel of no playlist when none has it.
    virtual QCoro::Task<void> recordRecentPlay(QString streamUrl, QString name) = 0;
    /// The rows that replace a playlist's channels, made from its stored channels (ordered by name).
    using ChannelMerge = std::function<QList<Channel>(const QList<Channel>& storedChannels)>;
    /// One transaction: sets the playlist's Count to `count`, reads its channels, hands them to
    /// `merge`, deletes them and inserts the rows `merge` returns, each with its parentPlaylistId.
    /// A playlist row that is gone fails with DomainError::persistence("Playlist no longer exists").
    /// On any failure nothing changes. `merge` runs on the pool while the store is held: it must
    /// not use the repositories.
    virtual QCoro::Task<void> replacePlaylistChannels(qint64 playlistId, qint64 count, ChannelMerge merge) = 0;
};
