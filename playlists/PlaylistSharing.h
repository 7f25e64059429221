#pragma once
// What the playlists tab hands out of the program: the share text of a playlist and the address of
// the help page. Pure; any thread.

#include "core/Playlist.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace PlaylistSharing {

/// Follows the name of a shared Xtream Codes playlist, whose link holds the account.
inline const QString xtreamShareNote = QStringLiteral(" — Xtream API (credentials are not shared)");

/// `value` percent-encoded for one query value: ASCII letters, digits and - . _ ~ ! $ ' ( ) * , / : ; @
/// stay, everything else (also & = + ? #, which would end the value) becomes upper-case %XX of its UTF-8.
QString encodedQueryValue(const QString& value);

/// An Xtream Codes playlist: its name and xtreamShareNote, nothing of its link. Any other:
/// "https://<shareHost>/playlist?name=<name>&url=<link>", the values encoded as above.
QString shareText(const Playlist& playlist, const QString& shareHost);

/// "https://<helpHost>/vexa/faq_ru.html" when the first preferred language begins with "ru"
/// (case-sensitive), else ".../vexa/faq_en.html"; "en" counts when the list is empty. A host that
/// gives no valid address gives none.
QUrl helpPageURL(const QStringList& preferredLanguages, const QString& helpHost);

} // namespace PlaylistSharing
