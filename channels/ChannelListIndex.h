#pragma once
// What a channel list needs to search, filter and sort its loaded rows without touching a name
// again: the folded name for the search, the bits of the filter tags each name matches, and the
// rows' positions in both name orders. Built once per load, off the main thread.
//
// Threading: build() runs on any thread and touches nothing shared; the result is a plain value.

#include "channels/ChannelFilterTag.h"
#include "channels/ChannelSortOrder.h"
#include "core/Channel.h"

#include <QList>
#include <QLocale>
#include <QString>

struct ChannelListIndex {
    QList<Channel> channels;          // as loaded
    QList<QString> foldedNames;       // parallel to channels
    QList<ChannelTagMask> tagMasks;   // parallel to channels
    QList<int> ascending;             // positions in channels, A to Z, equal names in load order
    QList<int> descending;            // Z to A, equal names in load order
    ChannelTagMask presentTags = 0;   // every tag some loaded name carries
    QLocale locale;

    /// Indexes `channels` for `locale` (collation and case folding).
    static ChannelListIndex build(QList<Channel> channels, const QLocale& locale);

    /// The search form of a name or a query: case-folded in the locale, accents kept.
    static QString fold(const QString& text, const QLocale& locale);

    /// Takes out the row at `position`, keeping both orders and the parallel lists in step.
    void removeAt(int position);
    /// The position of the row with `id`; -1 when no row has it.
    int positionOf(qint64 id) const;
};
