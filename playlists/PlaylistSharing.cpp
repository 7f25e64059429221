#include "playlists/PlaylistSharing.h"

namespace PlaylistSharing {

QString encodedQueryValue(const QString& value)
{
    // QUrl keeps the unreserved characters; these sub-delimiters are harmless inside one value.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("!$'()*,/:;@")));
}

QString shareText(const Playlist& playlist, const QString& shareHost)
{
    if (playlist.sourceKind == PlaylistSourceKind::xtream) {
        return playlist.name + xtreamShareNote;
    }
    return QStringLiteral("https://") + shareHost + QStringLiteral("/playlist?name=") + encodedQueryValue(playlist.name)
        + QStringLiteral("&url=") + encodedQueryValue(playlist.link);
}

QUrl helpPageURL(const QStringList& preferredLanguages, const QString& englishPage, const QString& russianPage)
{
    const QString language = preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first();
    const QString page = language.startsWith(QStringLiteral("ru")) ? russianPage : englishPage;
    const QUrl url(page, QUrl::StrictMode);
    if (page.isEmpty() || !url.isValid()) {
        return {};
    }
    return url;
}

} // namespace PlaylistSharing
