#pragma once
// Plain diagnostic lines of the data core. Any thread.

#include <QString>

namespace net {

/// Writes `line` as one plain line (qInfo, no quoting). Lines that carry an address must pass it
/// through platform::redactedUrl first.
void writeConsoleLine(const QString& line);

} // namespace net
