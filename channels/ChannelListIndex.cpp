#include "channels/ChannelListIndex.h"

#include <algorithm>

ChannelListIndex ChannelListIndex::build(QList<Channel> channels, const QLocale& locale)
{
    ChannelListIndex index;
    index.locale = locale;
    QList<QString> names;
    names.reserve(channels.size());
    index.foldedNames.reserve(channels.size());
    index.tagMasks.reserve(channels.size());
    for (const Channel& channel : channels) {
        names.append(channel.name);
        QString folded = fold(channel.name, locale);
        // Most folded names differ; one that does not shares the name's text instead of a copy.
        index.foldedNames.append(folded == channel.name ? channel.name : std::move(folded));
        const ChannelTagMask mask = ChannelFilterTags::maskOf(channel.name);
        index.tagMasks.append(mask);
        index.presentTags |= mask;
    }
    const QList<int> ranks = ChannelSortOrders::collationRanks(names, locale);
    index.ascending = ChannelSortOrders::orderedPositions(ranks, ChannelSortOrder::nameAZ);
    index.descending = ChannelSortOrders::orderedPositions(ranks, ChannelSortOrder::nameZA);
    index.channels = std::move(channels);
    return index;
}

QString ChannelListIndex::fold(const QString& text, const QLocale& locale)
{
    return locale.toLower(text).toCaseFolded();
}

void ChannelListIndex::removeAt(int position)
{
    if (position < 0 || position >= channels.size()) {
        return;
    }
    channels.removeAt(position);
    foldedNames.removeAt(position);
    tagMasks.removeAt(position);
    for (QList<int>* order : {&ascending, &descending}) {
        order->removeIf([position](int each) { return each == position; });
        for (int& each : *order) {
            if (each > position) {
                --each;
            }
        }
    }
    presentTags = 0;
    for (ChannelTagMask mask : tagMasks) {
        presentTags |= mask;
    }
}

int ChannelListIndex::positionOf(qint64 id) const
{
    for (qsizetype i = 0; i < channels.size(); ++i) {
        if (channels[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
