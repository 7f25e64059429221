#pragma once
// The two trimming classes of the platform's character sets.
//
// White space: the tab and every Unicode space separator (category Zs).
// Line breaks: U+000A to U+000D, U+0085, U+2028 and U+2029.
// Pure functions; any thread.

#include <QString>
#include <QStringView>

namespace platform {

enum class TrimSet {
    whitespaces,
    newlines,
    whitespacesAndNewlines,
};

bool isWhitespace(QChar c);
bool isNewline(QChar c);
bool isInTrimSet(QChar c, TrimSet set);

/// `text` without the characters of `set` at its two ends.
QString trimmed(QStringView text, TrimSet set = TrimSet::whitespacesAndNewlines);
QStringView trimmedView(QStringView text, TrimSet set = TrimSet::whitespacesAndNewlines);

} // namespace platform
