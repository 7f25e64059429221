#pragma once
// Catalogue items as the transient channels the player plays: id 0, no favourite mark, no play
// time, the browsed playlist as parent, and a stream address built from the account. Texts are
// taken as they are. Pure; any thread.

#include "core/Channel.h"
#include "core/XtreamStoredCredentials.h"
#include "net/XtreamCatalogueItems.h"

#include <QList>
#include <QString>

/// Where the items of one list came from: what every channel of that list shares.
struct XtreamChannelSource {
    qint64 playlistId = 0;
    XtreamStoredCredentials credentials;
    /// The category's name; for episodes, "<category> · <series>".
    QString group;
    /// Episodes only: the series' cover, "" when it has none.
    QString seriesCover;
};

namespace XtreamItemChannels {

Channel liveChannel(const XtreamChannelSource& source, const XtreamStreamItem& item);
Channel movieChannel(const XtreamChannelSource& source, const XtreamStreamItem& item);
Channel episodeChannel(const XtreamChannelSource& source, const XtreamEpisodeItem& item);

/// The group of an episode: the category's name, " · ", the series' name (also for an empty one).
QString episodeGroup(const QString& categoryName, const QString& seriesName);

/// Whole lists, item by item in order: nothing skipped, merged or reordered.
QList<Channel> liveChannels(const XtreamChannelSource& source, const QList<XtreamStreamItem>& items);
QList<Channel> movieChannels(const XtreamChannelSource& source, const QList<XtreamStreamItem>& items);
QList<Channel> episodeChannels(const XtreamChannelSource& source, const QList<XtreamEpisodeItem>& items);

} // namespace XtreamItemChannels
