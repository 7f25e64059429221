#pragma once
// The one function that takes credentials out of an address before it is logged or sent anywhere.
// Pure; any thread.

#include <QString>

namespace platform {

/// `text` with every address in it (a scheme, "://" and what follows, or a host with a dot or a
/// port that starts a word and is followed by a path or query) cleaned, and everything else
/// returned as it stands:
/// - user information goes, up to the last "@" before the path, also when it holds blanks;
/// - the values of the query and fragment items "username", "password", "user", "pass", "pwd",
///   "passwd", "token", "auth", "key", "api_key", "apikey", "secret" and "access_token" are
///   emptied (their names stay); such a value runs to the next "&", "#" or line break, over
///   blanks, or to the quote that opened the address, or to the blank before a next address;
/// - any other value that holds an address, also percent-encoded, has that address cleaned;
/// - stream paths lose their user name and password: the two segments after "/live/", "/movie/",
///   "/series/" and "/timeshift/" (the one after a lone "/live/<user>"), and the first two of a
///   three-segment path that ends in a stream number ("/USER/PASS/123.ts").
/// The rest of an address ends at white space or a quote.
QString redactedUrl(const QString& text);

} // namespace platform
