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
/// Where documentsDirectory() is, whether or not it can be made (to name it in a message).
QString documentsPath();
QString libraryDirectory();
QString applicationSupportDirectory();
QString cachesDirectory();
QString configDirectory();
/// A temporary directory of this user alone, mode 0700: "vexa" under $XDG_RUNTIME_DIR, else
/// "vexa-<uid>" under the system's temporary directory. A directory there that is a symbolic link
/// or belongs to another user is refused; one of ours that others may enter is closed to them.
/// Empty when neither place gives one.
QString temporaryDirectory();

} // namespace platform::sandbox
