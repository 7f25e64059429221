#pragma once
// The one function that takes credentials out of an address before it is logged or sent anywhere.
// Pure; any thread.

#include <QString>

namespace platform {

/// `urlText` without user information, with the values of the "username" and "password" query
/// items emptied (their names stay), and without the two path segments after "/live/", "/movie/"
/// and "/series/" (the user name and password of stream addresses). Text that is no URL is
/// returned unchanged.
QString redactedUrl(const QString& urlText);

} // namespace platform
