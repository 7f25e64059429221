#pragma once
// The fixed filter tags: marks that playlists write into channel names (picture resolutions, channels
// not on around the clock, geo-blocked channels), each a regular expression searched in the name.
//
// Threading: any thread. The expressions are compiled once per process on first use, behind a
// once-only guard; afterwards they are only read. Each thread matches with its own copies of them.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <cstdint>

struct ChannelFilterTag {
    QString id;
    QString pattern;
    QString localizationKey; // table "Channels"

    /// The seven tags in the order they are offered.
    static const QList<ChannelFilterTag>& all();
};

/// One bit per row of ChannelFilterTag::all(), in table order.
using ChannelTagMask = std::uint8_t;

namespace ChannelFilterTags {

/// Whether the tag `id` matches anywhere in `name`; false for an id of no compiled tag.
bool matches(const QString& id, const QString& name);
/// The bits of every tag that matches `name`. A name without text that every match of a tag holds
/// is answered without running that tag's expression.
ChannelTagMask maskOf(const QString& name);
/// The same, given the name already case-folded (in any locale: ChannelListIndex::fold).
ChannelTagMask maskOf(const QString& name, QStringView foldedName);
/// The bits of the tags whose ids are in `ids`; ids of no compiled tag add nothing.
ChannelTagMask maskOfIds(const QSet<QString>& ids);
/// The bit of a tag id; 0 for an id of no compiled tag.
ChannelTagMask bitOf(const QString& id);

} // namespace ChannelFilterTags
