#include "channels/ChannelSortOrder.h"

#include "platform/async/Slices.h"
#include "platform/async/SortInSlices.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// Below this, a slice costs more to hand to the pool than to run.
constexpr qsizetype minimumSlice = 8192;

} // namespace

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
    return collationRanks(names.size(), [&names](qsizetype i) -> const QString& { return names.at(i); }, locale);
}

QList<int> collationRanks(qsizetype count, const std::function<const QString&(qsizetype)>& nameAt,
                          const QLocale& locale)
{
    // One collation key per name, made in parallel slices on the pool for a long list, then one
    // stable sort of the positions by key, in slices too.
    std::vector<std::vector<QCollatorSortKey>> keys(static_cast<size_t>(platform::sliceCount(count, minimumSlice)));
    // Left unset here: each slice writes its own part (fresh memory is slow to touch from one thread).
    const std::unique_ptr<const QCollatorSortKey*[]> keyOf(new const QCollatorSortKey*[static_cast<size_t>(count)]);
    platform::forEachSlice(count, minimumSlice, [&](qsizetype slice, qsizetype begin, qsizetype end) {
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseSensitive);
        collator.setNumericMode(false);
        collator.setIgnorePunctuation(false);
        std::vector<QCollatorSortKey>& sliceKeys = keys[static_cast<size_t>(slice)];
        sliceKeys.reserve(static_cast<size_t>(end - begin));
        for (qsizetype i = begin; i < end; ++i) {
            sliceKeys.push_back(collator.sortKey(nameAt(i)));
        }
        for (qsizetype i = begin; i < end; ++i) {
            keyOf[static_cast<size_t>(i)] = &sliceKeys[static_cast<size_t>(i - begin)];
        }
    });
    auto before = [keyOf = keyOf.get()](int a, int b) {
        return keyOf[static_cast<size_t>(a)]->compare(*keyOf[static_cast<size_t>(b)]) < 0;
    };
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    platform::stableSortInSlices(order, minimumSlice, before);
    QList<int> ranks(count, 0);
    int rank = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0 && before(order[static_cast<size_t>(i - 1)], order[static_cast<size_t>(i)])) {
            ++rank;
        }
        ranks[order[static_cast<size_t>(i)]] = rank;
    }
    // A million keys take a while to free: in parallel too.
    platform::forEachSlice(static_cast<qsizetype>(keys.size()), 1, [&keys](qsizetype, qsizetype begin, qsizetype end) {
        for (qsizetype slice = begin; slice < end; ++slice) {
            std::vector<QCollatorSortKey>().swap(keys[static_cast<size_t>(slice)]);
        }
    });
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
