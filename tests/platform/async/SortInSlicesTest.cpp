#include "platform/async/SortInSlices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

// Many equal keys, so that a merge that took the later run first among equals would show; counts
// that give one slice, an even and an odd number of runs.
TEST(SortInSlices, SortsAsAStableSortDoes)
{
    const std::vector<std::pair<qsizetype, qsizetype>> cases{{0, 100}, {150, 100}, {100'003, 1000}, {70'001, 7'000}};
    for (const auto& [count, minimumSlice] : cases) {
        std::vector<std::pair<int, int>> items; // key, then the place it was given at
        unsigned seed = 7;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            items.emplace_back(static_cast<int>((seed >> 16) % 97), i);
        }
        auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::vector<std::pair<int, int>> expected = items;
        std::stable_sort(expected.begin(), expected.end(), byKey);
        platform::stableSortInSlices(items, minimumSlice, byKey);
        EXPECT_EQ(items, expected) << count << " items, slices of at least " << minimumSlice;
    }
}
