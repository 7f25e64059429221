#pragma once

#include <QString>

/// One group of a playlist. Identified by name; equal only when the count matches too.
struct ChannelGroup {
    QString name;
    qint64 channelCount = 0;

    friend bool operator==(const ChannelGroup&, const ChannelGroup&) = default;
};
