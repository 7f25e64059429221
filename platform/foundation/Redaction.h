#pragma once
// The one function that takes credentials out of an address before it is logged or sent anywhere.
// Pure; any thread.

#include <QString>

namespace platform {

/// `text` with every address in it (a scheme, "://" and what follows up to white space or a quote)
/// cleaned: without user information, with the values of the "username" and "password" query
/// items emptied (their names stay), and without the two path segments after "/live/", "/movie/"
/// and "/series/" (the user name and password of stream addresses). Everything else, including
/// text without any address and the rest of a message around one, is returned as it stands.
QString redactedUrl(const QString& text);

} // namespace platform
