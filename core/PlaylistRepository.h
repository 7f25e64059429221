#pragma once
// Stored playlists. Every operation leaves the caller's thread for the shared pool and resumes the
// caller; failures are the store's DomainError (persistence), passed on unchanged.

#include "core/Channel.h"
#include "core/Playlist.h"

#include <QCoroTask>
#include <QList>

class PlaylistRepository {
public:
    virtual ~PlaylistRepository() = default;

    virtual QCoro::Task<QList<Playlist>> fetchPlaylists() = 0;
    /// Returns the new row id; the playlist's own id is ignored.
    virtual QCoro::Task<qint64> insertPlaylist(Playlist playlist) = 0;
    virtual QCoro::Task<void> renamePlaylist(Playlist playlist) = 0;
    virtual QCoro::Task<void> updatePlaylistCount(qint64 playlistId, qint64 count) = 0;
    /// Deletes the playlist's channels, then the playlist; for the last Xtream Codes playlist of
    /// an account also its stored password.
    virtual QCoro::Task<void> deletePlaylist(Playlist playlist) = 0;
    virtual QCoro::Task<QList<Channel>> fetchPlaylistChannels(qint64 playlistId) = 0;
};
