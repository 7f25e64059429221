#include "channels/ChannelSortOrder.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>
#include <vector>

namespace ChannelSortOrders {

QString rawValue(ChannelSortOrder order)
{
    return order == ChannelSortOrder::nameAZ ? QStringLiteral("nameAZ") : QStringLiteral("nameZA");
}

std::optional<ChannelSortOrder> fromRawValue(const QString& value)
{
    for (ChannelSortOrder order : allCases) {
        if (rawValue(order) == value) {
            return order;
        }
    }
    return std::nullopt;
}

QList<int> collationRanks(const QList<QString>& names, const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) {
        keys.push_back(collator.sortKey(name));
    }
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]) < 0;
    });
    QList<int> ranks(names.size(), 0);
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[static_cast<size_t>(order[i - 1])].compare(keys[static_cast<size_t>(order[i])]) != 0) {
            ++rank;
        }
        ranks[order[i]] = rank;
    }
    return ranks;
}

QList<int> orderedPositions(const QList<int>& ranks, ChannelSortOrder order)
{
    QList<int> positions(ranks.size());
    std::iota(positions.begin(), positions.end(), 0);
    // Ranks are dense and small: a counting sort keeps equal ranks in input order and costs one pass.
    const int maxRank = ranks.isEmpty() ? 0 : *std::max_element(ranks.cbegin(), ranks.cend());
    std::vector<int> starts(static_cast<size_t>(maxRank) + 2, 0);
    for (int rank : ranks) {
        const int slot = order == ChannelSortOrder::nameAZ ? rank : maxRank - rank;
        ++starts[static_cast<size_t>(slot) + 1];
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    for (int i = 0; i < ranks.size(); ++i) {
        const int slot = order == ChannelSortOrder::nameAZ ? ranks[i] : maxRank - ranks[i];
        positions[starts[static_cast<size_t>(slot)]++] = i;
    }
    return positions;
}

} // namespace ChannelSortOrders
