#include "platform/foundation/Redaction.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <optional>

namespace platform {
namespace {

bool isCredentialKey(QStringView key)
{
    static constexpr std::array<QStringView, 13> keys{u"username", u"password", u"user",   u"pass",   u"pwd",
                                                       u"passwd",   u"token",    u"auth",   u"key",    u"api_key",
                                                       u"apikey",   u"secret",   u"access_token"};
    const QString decoded = QUrl::fromPercentEncoding(key.toUtf8());
    for (QStringView candidate : keys) {
        if (decoded.compare(candidate, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// How many segments follow the user name and password under a stream folder: the stream file, and
// for time-shift also the duration and the start.
std::optional<qsizetype> segmentsAfterCredentials(QStringView folder)
{
    for (QStringView name : {u"live", u"movie", u"series"}) {
        if (folder.compare(name, Qt::CaseInsensitive) == 0) {
            return 1;
        }
    }
    if (folder.compare(u"timeshift", Qt::CaseInsensitive) == 0) {
        return 3;
    }
    return std::nullopt;
}

// A stream file ("123.ts", "news.m3u8") or nothing (a trailing "/"): what ends a stream path. A
// user name or password is taken for one only in this shape, so a cleaned path comes out of a
// second cleaning as it went in.
bool isStreamEnd(QStringView segment)
{
    static const QRegularExpression streamFile(
        QStringLiteral(R"(^(\d+\.[A-Za-z0-9]+|[^/]*\.(ts|m3u8?|mp4|m4v|mkv|avi|flv|mov|webm|mpd|mp3|aac|m4a|ogg))$)"),
        QRegularExpression::CaseInsensitiveOption);
    return segment.isEmpty() || streamFile.match(segment).hasMatch();
}

QString redactedPath(QStringView path)
{
    QStringList segments = path.toString().split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (const std::optional<qsizetype> after = segmentsAfterCredentials(segments[i])) {
            const qsizetype following = segments.size() - i - 1;
            const qsizetype tail = following > 0 && isStreamEnd(segments.last()) ? *after : 0;
            segments.remove(i + 1, std::clamp<qsizetype>(following - tail, 0, 2));
            return segments.join(u'/');
        }
    }
    // The short form of a provider's stream list: "/USER/PASS/<stream number>[.extension]".
    static const QRegularExpression shortStream(QStringLiteral(R"(^/[^/]+/[^/]+/(\d+(\.[A-Za-z0-9]+)?)$)"));
    const QRegularExpressionMatch match = shortStream.match(path);
    if (match.hasMatch()) {
        return u'/' + match.captured(1);
    }
    return segments.join(u'/');
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

const QRegularExpression& schemePattern()
{
    static const QRegularExpression scheme(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://)"));
    return scheme;
}

// Where an address begins: a scheme (captured), or a host typed without one, followed by its path
// or query ("host:8080/get.php?...", "provider.tv/live/..."). Such a host has a dot or a port, or
// is a bracketed IP literal, and starts a word, so "and/or", dates and mail addresses stay text.
const QRegularExpression& addressStartPattern()
{
    static const QRegularExpression start(QStringLiteral(
        R"(([A-Za-z][A-Za-z0-9+.\-]*://)|(?<![^\s"'(<\[=,;])(?:(?:[A-Za-z0-9\-]+\.)+[A-Za-z0-9\-]+(?::\d{1,5})?|[A-Za-z0-9\-]+:\d{1,5}|\[[0-9A-Fa-f:.]+\](?::\d{1,5})?)(?=[/?#]))"));
    return start;
}

// After white space at `from`, only blanks and punctuation up to the next address ("... | http://").
bool anotherAddressFollows(QStringView text, qsizetype from)
{
    qsizetype next = from;
    while (next < text.size() && (text[next].isSpace() || text[next].isPunct() || text[next].isSymbol())) {
        ++next;
    }
    return next < text.size()
        && schemePattern().match(text, next, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption).hasMatch();
}

bool endsAddress(QChar c)
{
    return c.isSpace() || c == u'"' || c == u'\'' || c == u'<' || c == u'>';
}

// A query value may carry an address of its own, often percent-encoded
// ("?url=http%3A%2F%2Fu%3Ap%40host"). It is rewritten only when it held a credential, so a clean
// value keeps its spelling.
QString redactedQueryValue(QStringView value)
{
    const bool encoded = value.contains(u'%');
    const QString decoded = encoded ? QUrl::fromPercentEncoding(value.toUtf8()) : value.toString();
    const QString cleaned = redactedUrl(decoded);
    if (cleaned == decoded) {
        return value.toString();
    }
    return encoded ? QString::fromLatin1(QUrl::toPercentEncoding(cleaned)) : cleaned;
}

// Cleans the address that starts at `start` (at its scheme, or at its host when it has none) and
// appends it to `out`; returns where it ends.
// Works on the text itself rather than through QUrl: what is not a credential stays exactly as it
// was written, and an address that QUrl refuses (a bare "@" in a password, a blank, a bad port) is
// still cleaned.
qsizetype appendRedactedAddress(QStringView text, qsizetype start, bool hasScheme, QString& out)
{
    const qsizetype size = text.size();
    // Credentials may hold blanks and quotes, so they end only at a separator, a line break or the
    // quote that opened the address.
    const QChar opening = start > 0 ? text[start - 1] : QChar();
    const bool quoted = opening == u'"' || opening == u'\'';
    const auto endsCredential = [&](qsizetype at, QStringView separators) {
        const QChar c = text[at];
        return separators.contains(c) || isLineBreak(c) || (quoted && c == opening)
            || (c.isSpace() && anotherAddressFollows(text, at));
    };

    qsizetype pos = start;
    if (hasScheme) {
        pos = text.indexOf(u"://", start) + 3;
        out += text.sliced(start, pos - start);

        qsizetype userInfoEnd = pos;
        while (userInfoEnd < size && !endsCredential(userInfoEnd, u"/?#")) {
            ++userInfoEnd;
        }
        const qsizetype at = text.sliced(pos, userInfoEnd - pos).lastIndexOf(u'@');
        if (at >= 0) {
            pos += at + 1;
        }
    }

    qsizetype pathEnd = pos;
    while (pathEnd < size && !endsAddress(text[pathEnd]) && text[pathEnd] != u'?' && text[pathEnd] != u'#') {
        ++pathEnd;
    }
    const QStringView hostAndPath = text.sliced(pos, pathEnd - pos);
    const qsizetype slash = hostAndPath.indexOf(u'/');
    if (slash < 0) {
        out += hostAndPath;
    } else {
        out += hostAndPath.first(slash);
        out += redactedPath(hostAndPath.sliced(slash));
    }
    pos = pathEnd;

    // Query items, then fragment items, separated by "&".
    bool inFragment = false;
    while (pos < size && (text[pos] == u'?' || text[pos] == u'#' || text[pos] == u'&')) {
        if (text[pos] == u'#') {
            inFragment = true;
        } else if (text[pos] == u'?' && inFragment) {
            break;
        }
        out += text[pos++];
        const QStringView itemSeparators = inFragment ? QStringView(u"&") : QStringView(u"&#");
        qsizetype keyEnd = pos;
        while (keyEnd < size && !endsAddress(text[keyEnd]) && text[keyEnd] != u'=' && !itemSeparators.contains(text[keyEnd])) {
            ++keyEnd;
        }
        const QStringView key = text.sliced(pos, keyEnd - pos);
        out += key;
        pos = keyEnd;
        if (pos >= size || text[pos] != u'=') {
            continue;
        }
        out += text[pos++];
        qsizetype valueEnd = pos;
        if (isCredentialKey(key)) {
            while (valueEnd < size && !endsCredential(valueEnd, itemSeparators)) {
                ++valueEnd;
            }
        } else {
            while (valueEnd < size && !endsAddress(text[valueEnd]) && !itemSeparators.contains(text[valueEnd])) {
                ++valueEnd;
            }
            out += redactedQueryValue(text.sliced(pos, valueEnd - pos));
        }
        pos = valueEnd;
    }
    return pos;
}

} // namespace

QString redactedUrl(const QString& text)
{
    const QRegularExpression& addressStart = addressStartPattern();
    QString result;
    qsizetype copied = 0;
    QRegularExpressionMatch match = addressStart.match(text);
    if (!match.hasMatch()) {
        return text;
    }
    while (match.hasMatch()) {
        result += QStringView(text).sliced(copied, match.capturedStart() - copied);
        copied = appendRedactedAddress(text, match.capturedStart(), match.hasCaptured(1), result);
        match = addressStart.match(text, copied);
    }
    result += QStringView(text).sliced(copied);
    return result;
}

} // namespace platform
