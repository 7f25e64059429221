#pragma once

#include "core/Channel.h"

#include <QList>
#include <QString>

/// M3U text to channels. Synchronous, no side effects, never fails.
class PlaylistParsing {
public:
    virtual ~PlaylistParsing() = default;
    virtual QList<Channel> parse(const QString& text) const = 0;
};
