#pragma once
// Bytes to text for everything the data core downloads or caches. Pure; any thread.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace net {

/// `bytes` as UTF-8 text, or nothing when they are not valid UTF-8 (a sequence cut at the end
/// included). One leading byte-order mark is dropped: editors save playlists with one, and kept
/// it would glue itself to the first line.
std::optional<QString> decodeUtf8Text(QByteArrayView bytes);

} // namespace net
