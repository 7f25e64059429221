#pragma once
// The segments of a channel list and whether its filter tags apply. Pure values; any thread.

#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

enum class ChannelSegment { all, favorites, recent };

namespace ChannelSegments {

/// Every segment in the picker's order.
inline constexpr std::array<ChannelSegment, 3> allCases{ChannelSegment::all, ChannelSegment::favorites,
                                                        ChannelSegment::recent};

/// The raw value, which is also the picker's localization key in table "Channels".
QString rawValue(ChannelSegment segment);
/// The segment of a raw value; none for any other text.
std::optional<ChannelSegment> fromRawValue(const QString& rawValue);

} // namespace ChannelSegments

/// Whether a list offers and applies the filter tags; every list of the program is built with full.
enum class ChannelListFilterOptions { full, sortOnly };

namespace ChannelListFilterOptionsValues {
QString rawValue(ChannelListFilterOptions options);
std::optional<ChannelListFilterOptions> fromRawValue(const QString& rawValue);
} // namespace ChannelListFilterOptionsValues

Q_DECLARE_METATYPE(ChannelSegment)
