#include "platform/foundation/Redaction.h"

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

} // namespace

QString redactedUrl(const QString& urlText)
{
    QUrl url(urlText, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return urlText;
    }
    url.setUserInfo(QString());
    if (url.hasQuery()) {
        url.setQuery(redactedQuery(url.query(QUrl::FullyEncoded)), QUrl::StrictMode);
    }
    url.setPath(redactedPath(url.path(QUrl::FullyEncoded)), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace platform
