#include "platform/foundation/Localization.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>
#include <optional>

namespace platform {
namespace {

using Table = QHash<QString, QString>;

Table readTable(const QString& language, const QString& table)
{
    QFile file(QStringLiteral(":/l10n/%1/%2.json").arg(language, table));
    Table entries;
    if (!file.open(QIODevice::ReadOnly)) {
        return entries;
    }
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) {
            entries.insert(it.key(), it.value().toString());
        }
    }
    return entries;
}

std::optional<QString> lookUp(const QString& language, const QString& table, const QString& key)
{
    static std::mutex mutex;
    static QHash<QString, Table> tables; // guarded by mutex; keyed "<language>/<table>"
    std::lock_guard lock(mutex);
    const QString name = language + u'/' + table;
    auto it = tables.find(name);
    if (it == tables.end()) {
        it = tables.insert(name, readTable(language, table));
    }
    const auto entry = it->constFind(key);
    if (entry == it->constEnd()) {
        return std::nullopt;
    }
    return *entry;
}

} // namespace

QStringList localizationLanguages(const QLocale& locale)
{
    QStringList languages;
    const QString bcp47 = locale.bcp47Name();
    if (!bcp47.isEmpty()) {
        languages.append(bcp47);
    }
    const QString code = QLocale::languageToCode(locale.language());
    if (!code.isEmpty() && !languages.contains(code)) {
        languages.append(code);
    }
    if (!languages.contains(QStringLiteral("en"))) {
        languages.append(QStringLiteral("en"));
    }
    return languages;
}

QString localizedString(const QString& key, const QString& table, const QLocale& locale)
{
    const QString tableName = table.isEmpty() ? QString::fromLatin1(defaultLocalizationTable) : table;
    for (const QString& language : localizationLanguages(locale)) {
        if (auto text = lookUp(language, tableName, key)) {
            return *text;
        }
    }
    return key;
}

} // namespace platform
