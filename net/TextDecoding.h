#pragma once
// Bytes to text for everything the data core downloads or caches. Pure; any thread.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace net {

/// `bytes` without one leading UTF-8 byte-order mark: editors save playlists and guides with one,
/// and kept it would glue itself to the first line.
QByteArrayView withoutByteOrderMark(QByteArrayView bytes);

/// Whether `bytes`, one leading byte-order mark aside, are valid UTF-8 (a sequence cut at the end
/// is not).
bool isUtf8Text(QByteArrayView bytes);

/// `bytes` as UTF-8 text without one leading byte-order mark, or nothing when they are not valid
/// UTF-8 (a sequence cut at the end included).
std::optional<QString> decodeUtf8Text(QByteArrayView bytes);

} // namespace net
