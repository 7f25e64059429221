#pragma once
// Plain diagnostic lines of the data core. Any thread.

#include <QString>

namespace net {

/// Writes `line` as one plain line (qInfo, no quoting), every address in it passed through
/// platform::redactedUrl: the one place where console lines lose their credentials, so callers
/// hand in addresses and error texts as they are.
void writeConsoleLine(const QString& line);

} // namespace net
