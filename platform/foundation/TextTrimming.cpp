#include "platform/foundation/TextTrimming.h"

namespace platform {

bool isWhitespace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isInTrimSet(QChar c, TrimSet set)
{
    switch (set) {
    case TrimSet::whitespaces:
        return isWhitespace(c);
    case TrimSet::newlines:
        return isNewline(c);
    case TrimSet::whitespacesAndNewlines:
        return isWhitespace(c) || isNewline(c);
    }
    return false;
}

QStringView trimmedView(QStringView text, TrimSet set)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isInTrimSet(text[begin], set)) {
        ++begin;
    }
    while (end > begin && isInTrimSet(text[end - 1], set)) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

QString trimmed(QStringView text, TrimSet set)
{
    return trimmedView(text, set).toString();
}

QString truncated(QString text, qsizetype maximumLength)
{
    if (text.size() <= maximumLength || maximumLength < 1) {
        return text;
    }
    text.truncate(maximumLength - 1);
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        text.chop(1);
    }
    return text + QChar(0x2026);
}

} // namespace platform
