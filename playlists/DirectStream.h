#pragma once
// A stream address typed or handed back to be played at once, without storing anything. Pure; any thread.

#include "core/Channel.h"

#include <QString>

namespace DirectStream {

/// The display name of an address: its last path component (percent-decoded) with every ".m3u8"
/// removed, in any letter case; `fallback` when the text is no URL, has no path or nothing is left.
/// A path of "/" alone gives "/".
QString directStreamName(const QString& urlText, const QString& fallback);

/// Whether the watch sheet plays the text: lower-cased, it begins with "http".
bool isWatchableAddress(const QString& text);

/// The channel handed to the player: id 0, the name and group given, the address unchanged, no
/// logo, mark or play time, no playlist. Never stored.
Channel transientChannel(const QString& address, const QString& name, const QString& group);

} // namespace DirectStream
