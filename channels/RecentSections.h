#pragma once
// The recent segment's sections: channels grouped by how many local calendar days ago they were
// played (today, yesterday, the last week, the last month, older). Pure; any thread.

#include "core/Channel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>

enum class RecentTimeBucket { today, yesterday, lastWeek, lastMonth, older };

struct RecentChannelSection {
    QString id;       // the bucket's raw value
    QString titleKey; // table "Channels"
    QList<Channel> channels; // never empty; later plays first

    friend bool operator==(const RecentChannelSection&, const RecentChannelSection&) = default;
};

namespace RecentTimeBuckets {

inline constexpr std::array<RecentTimeBucket, 5> allCases{RecentTimeBucket::today, RecentTimeBucket::yesterday,
                                                          RecentTimeBucket::lastWeek, RecentTimeBucket::lastMonth,
                                                          RecentTimeBucket::older};

QString rawValue(RecentTimeBucket bucket);
std::optional<RecentTimeBucket> fromRawValue(const QString& rawValue);
QString titleKey(RecentTimeBucket bucket);

/// The bucket of a play at `played` seen at `now`, by whole calendar days in `zone`: the day of the
/// play against today. A play on a later day than today counts as today.
RecentTimeBucket bucket(const QDateTime& played, const QTimeZone& zone, const QDateTime& now);

/// Sections of `channels` in bucket order, each sorted stably by play time, later first. Channels
/// without a play time are left out; empty buckets give no section. One `now` for all of them.
QList<RecentChannelSection> makeRecentSections(const QList<Channel>& channels, const QTimeZone& zone,
                                               const QDateTime& now);

} // namespace RecentTimeBuckets
