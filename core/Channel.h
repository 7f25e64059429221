#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

/// One playable stream. id 0: not stored (parser output, catalogue items, typed addresses).
struct Channel {
    qint64 id = 0;
    QString name;
    QString group;     // "" when none
    QString imageUrl;  // "" when none
    QString streamUrl; // as read or typed, never normalised
    bool isFavourite = false;
    std::optional<QDateTime> recentPlayDateTime;
    qint64 parentPlaylistId = 0; // 0: a channel of no playlist

    friend bool operator==(const Channel&, const Channel&) = default;
};
