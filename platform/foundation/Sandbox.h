#pragma once
// The program's directories.
//
// Root: $VEXA_HOME when set (tests, portable runs), else $XDG_DATA_HOME/vexa. Under it Documents/,
// Library/ and Library/Application Support/. Caches: $XDG_CACHE_HOME/vexa, or Caches/ under
// $VEXA_HOME. Settings: $XDG_CONFIG_HOME/vexa, or the root itself under $VEXA_HOME.
// Each call reads the environment again, creates the directory when missing and returns its
// absolute path; an empty text means the directory could not be made. Any thread.

#include <QString>

namespace platform::sandbox {

QString documentsDirectory();
QString libraryDirectory();
QString applicationSupportDirectory();
QString cachesDirectory();
QString configDirectory();
/// The system's temporary directory; always exists.
QString temporaryDirectory();

} // namespace platform::sandbox
