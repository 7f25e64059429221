#pragma once
// One loaded guide prepared for its screens: each channel's programmes by trimmed channel id, the
// channels in name order, their names in composed form for the search, and the programme on now of
// each channel at one instant. Building it walks the guide once (run it off the main thread: a
// guide of a million programmes takes a few hundred milliseconds); every answer after that looks at
// one channel's programmes or at the channels only. Immutable once built; any thread.

#include "core/TvProgram.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

/// `text` without space characters and tabs at its two ends; line breaks stay.
QString trimmedChannelId(const QString& text);

class GuideProgramIndex {
public:
    /// `now` is the instant of the "on now" answers.
    GuideProgramIndex(std::shared_ptr<const TvProgram> guide, QDateTime now);

    const TvProgram& guide() const { return *guide_; }
    const QDateTime& now() const { return now_; }

    /// Positions in the guide's channel list, by display name in plain order (code points of the
    /// composed text, case-sensitive); equal names keep the guide's order.
    const std::vector<int>& sortedChannels() const { return sortedChannels_; }
    /// The sorted channels whose name contains `searchText`, case ignored (Unicode case folding),
    /// diacritics not; all of them for an empty text (a text of spaces is a search).
    std::vector<int> search(const QString& searchText) const;

    /// Positions in the guide's programme list of the programmes of the channel with this id (trimmed
    /// here), in guide order.
    const std::vector<int>& programsOf(const QString& channelId) const;
    /// The first programme in guide order of the channel at `channel` (a position in the channel
    /// list) with start <= now <= stop.
    const TvProgramItem* currentProgram(int channel) const;

    /// Whether `program` is of the channel with the trimmed id and runs at `now`, both ends included.
    static bool isCurrentProgram(const TvProgramItem& program, const QString& trimmedChannelId, const QDateTime& now);
    /// How far `program` has run at `now`, 0 to 1; 0 when it does not last.
    static double programProgress(const TvProgramItem& program, const QDateTime& now);

private:
    std::shared_ptr<const TvProgram> guide_;
    QDateTime now_;
    QHash<QString, std::vector<int>> programsById_;
    std::vector<int> sortedChannels_;
    std::vector<QString> composedNames_; // by channel position
    std::vector<int> currentPrograms_;   // by channel position; -1 for none
};
