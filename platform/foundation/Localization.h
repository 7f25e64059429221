#pragma once
// Interface texts by key, from tables compiled in as Qt resources under ":/l10n/<language>/<Table>.json"
// (one JSON object of key to text per table). The default table is "Localizable".
//
// Threading: any thread. A table is read on first use and kept for the process (guarded by a mutex).
// A table that is missing or not a JSON object counts as empty.

#include <QLocale>
#include <QString>

namespace platform {

inline constexpr const char* defaultLocalizationTable = "Localizable";

/// The text of `key` in `table` (the default table when empty) for the language of `locale`. Falls
/// back to the English table, then to the key itself. Never throws.
QString localizedString(const QString& key, const QString& table, const QLocale& locale);

/// The language folder tried first for `locale`: its BCP 47 name ("zh-CN"), then its language code ("ru").
QStringList localizationLanguages(const QLocale& locale);

} // namespace platform
