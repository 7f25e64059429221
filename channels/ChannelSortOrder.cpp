#include "channels/ChannelSortOrder.h"

#include "platform/async/Slices.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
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
    // One collation key per name and each slice sorted on its own, then the sorted slices merged
    // pairwise: all in parallel slices on the pool for a long list.
    const qsizetype count = names.size();
    std::vector<std::vector<QCollatorSortKey>> keys(static_cast<size_t>(platform::sliceCount(count, minimumSlice)));
    std::vector<const QCollatorSortKey*> keyOf(static_cast<size_t>(count));
    std::vector<int> order(static_cast<size_t>(count));
    std::vector<qsizetype> runStarts;
    auto before = [&keyOf](int a, int b) {
        return keyOf[static_cast<size_t>(a)]->compare(*keyOf[static_cast<size_t>(b)]) < 0;
    };
    platform::forEachSlice(count, minimumSlice, [&](qsizetype slice, qsizetype begin, qsizetype end) {
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseSensitive);
        collator.setNumericMode(false);
        collator.setIgnorePunctuation(false);
        std::vector<QCollatorSortKey>& sliceKeys = keys[static_cast<size_t>(slice)];
        sliceKeys.reserve(static_cast<size_t>(end - begin));
        for (qsizetype i = begin; i < end; ++i) {
            sliceKeys.push_back(collator.sortKey(names.at(i)));
        }
        for (qsizetype i = begin; i < end; ++i) {
            keyOf[static_cast<size_t>(i)] = &sliceKeys[static_cast<size_t>(i - begin)];
        }
        std::iota(order.begin() + begin, order.begin() + end, static_cast<int>(begin));
        std::stable_sort(order.begin() + begin, order.begin() + end, before);
    });
    for (qsizetype slice = 0; slice < static_cast<qsizetype>(keys.size()); ++slice) {
        runStarts.push_back(count * slice / static_cast<qsizetype>(keys.size()));
    }
    runStarts.push_back(count);
    // Each merge keeps the earlier run first among equal keys: equal names stay in load order.
    std::vector<int> merged(order.size());
    while (runStarts.size() > 2) {
        const qsizetype pairs = static_cast<qsizetype>(runStarts.size()) / 2;
        std::vector<qsizetype> next;
        for (size_t run = 0; run + 1 < runStarts.size(); run += 2) {
            next.push_back(runStarts[run]);
        }
        next.push_back(count);
        platform::forEachSlice(pairs, 1, [&](qsizetype, qsizetype firstPair, qsizetype endPair) {
            for (qsizetype pair = firstPair; pair < endPair; ++pair) {
                const auto run = static_cast<size_t>(pair) * 2;
                const qsizetype begin = runStarts[run];
                const qsizetype middle = runStarts[run + 1];
                const qsizetype end = run + 2 < runStarts.size() ? runStarts[run + 2] : middle;
                std::merge(order.begin() + begin, order.begin() + middle, order.begin() + middle,
                           order.begin() + end, merged.begin() + begin, before);
            }
        });
        order.swap(merged);
        runStarts = std::move(next);
    }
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
