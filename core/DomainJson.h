#pragma once
// JSON objects of channels, playlists and guide sources, for exchange; the store does not use them.
//
// Member names are the field names. Dates are seconds since 1970 as a number; an absent
// "recentPlayDateTime" is left out. A playlist's "sourceKind" is its raw value.
// Reading needs every member except "recentPlayDateTime" (absent or null: none), each of its kind:
// integers as numbers without a fraction, "isFavourite" as true or false, texts as strings;
// a "sourceKind" other than 0, 1 or 2 fails. Unknown members are ignored. Pure; any thread.

#include "core/Channel.h"
#include "core/Playlist.h"
#include "core/TeleProgramSource.h"

#include <QJsonObject>

#include <stdexcept>

class DomainJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QJsonObject toJson(const Channel& channel);
QJsonObject toJson(const Playlist& playlist);
QJsonObject toJson(const TeleProgramSource& source);

/// Throw DomainJsonError naming the member that is missing or of the wrong kind.
Channel channelFromJson(const QJsonObject& object);
Playlist playlistFromJson(const QJsonObject& object);
TeleProgramSource teleProgramSourceFromJson(const QJsonObject& object);
