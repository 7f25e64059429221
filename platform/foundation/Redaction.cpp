#include "platform/foundation/Redaction.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace platform {
namespace {

bool isCredentialKey(QStringView key)
{
    const QString decoded = QUrl::fromPercentEncoding(key.toUtf8());
    return decoded.compare(u"username", Qt::CaseInsensitive) == 0
        || decoded.compare(u"password", Qt::CaseInsensitive) == 0;
}

QString redactedQuery(const QString& query)
{
    QStringList items = query.split(u'&');
    for (QString& item : items) {
        const qsizetype equals = item.indexOf(u'=');
        const QStringView key = equals < 0 ? QStringView(item) : QStringView(item).first(equals);
        if (isCredentialKey(key)) {
            item = key.toString() + u'=';
        }
    }
    return items.join(u'&');
}

QString redactedPath(const QString& path)
{
    QStringList segments = path.split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& segment = segments[i];
        if (segment == u"live" || segment == u"movie" || segment == u"series") {
            if (i + 2 < segments.size()) {
                segments.remove(i + 1, 2);
            }
            break;
        }
    }
    return segments.join(u'/');
}

qsizetype firstOf(QStringView text, QStringView characters, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (characters.contains(text[i])) {
            return i;
        }
    }
    return text.size();
}

// Works on the text itself rather than through QUrl: what is not a credential stays exactly as it
// was written, and an address that QUrl refuses (a bare "@" in a password, a bad port) is still
// cleaned.
QString redactedAddress(QStringView address)
{
    const qsizetype authorityStart = address.indexOf(u"://") + 3;
    const qsizetype pathStart = firstOf(address, u"/?#", authorityStart);
    const qsizetype queryStart = firstOf(address, u"?#", pathStart);
    const qsizetype fragmentStart = firstOf(address, u"#", queryStart);

    QStringView authority = address.sliced(authorityStart, pathStart - authorityStart);
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        authority = authority.sliced(at + 1);
    }
    QString result = address.first(authorityStart).toString();
    result += authority;
    result += redactedPath(address.sliced(pathStart, queryStart - pathStart).toString());
    if (queryStart < fragmentStart) {
        result += u'?' + redactedQuery(address.sliced(queryStart + 1, fragmentStart - queryStart - 1).toString());
    }
    result += address.sliced(fragmentStart);
    return result;
}

} // namespace

QString redactedUrl(const QString& text)
{
    // A scheme, "://" and everything up to white space or a quote: one address inside any text.
    static const QRegularExpression address(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]*)"));
    QString result;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& match : address.globalMatch(text)) {
        result += QStringView(text).sliced(copied, match.capturedStart() - copied);
        result += redactedAddress(match.capturedView());
        copied = match.capturedEnd();
    }
    if (copied == 0) {
        return text;
    }
    result += QStringView(text).sliced(copied);
    return result;
}

} // namespace platform
