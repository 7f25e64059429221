#pragma once

#include <QString>

#include <array>
#include <optional>

/// Stored in the database as 0, 1, 2: never renumber.
enum class PlaylistSourceKind : int {
    m3u = 0,
    xtream = 1,
    file = 2,
};

inline constexpr std::array<PlaylistSourceKind, 3> allPlaylistSourceKinds{
    PlaylistSourceKind::m3u, PlaylistSourceKind::xtream, PlaylistSourceKind::file};

/// The kind of a stored raw value; none for any other integer.
std::optional<PlaylistSourceKind> playlistSourceKindFromRawValue(qint64 rawValue);

inline qint64 rawValue(PlaylistSourceKind kind)
{
    return static_cast<qint64>(kind);
}

/// A saved source of channels.
struct Playlist {
    qint64 id = 0;  // assigned by the store on insert
    QString name;
    QString link;   // m3u: the typed URL; file: "file://"; xtream: credentials JSON without password
    qint64 count = 0;
    PlaylistSourceKind sourceKind = PlaylistSourceKind::m3u;

    friend bool operator==(const Playlist&, const Playlist&) = default;
};
