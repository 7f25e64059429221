#pragma once
// The one test of a web address. Pure; any thread.

#include <QUrl>

namespace platform {

/// Whether `url` is a valid absolute http or https address (scheme in any case) with a host.
bool isWebAddress(const QUrl& url);

} // namespace platform
