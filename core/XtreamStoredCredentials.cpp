#include "core/XtreamStoredCredentials.h"

#include "platform/security/Keychain.h"

#include <QJsonDocument>
#include <QJsonObject>

QString XtreamStoredCredentials::jsonText(const XtreamStoredCredentials& credentials)
{
    const QJsonObject object{
        {QStringLiteral("baseURL"), credentials.baseURL},
        {QStringLiteral("username"), credentials.username},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

namespace {

std::optional<QJsonObject> linkObject(const QString& link)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(link.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

std::optional<std::pair<QString, QString>> accountOf(const std::optional<QJsonObject>& object)
{
    if (!object) {
        return std::nullopt;
    }
    const QJsonValue baseURL = object->value(QStringLiteral("baseURL"));
    const QJsonValue username = object->value(QStringLiteral("username"));
    if (!baseURL.isString() || !username.isString()) {
        return std::nullopt;
    }
    return std::pair{baseURL.toString(), username.toString()};
}

} // namespace

std::optional<std::pair<QString, QString>> XtreamStoredCredentials::serverAndUsername(const QString& link)
{
    return accountOf(linkObject(link));
}

std::optional<XtreamStoredCredentials> XtreamStoredCredentials::fromLink(const QString& link)
{
    const std::optional<QJsonObject> object = linkObject(link);
    const std::optional<std::pair<QString, QString>> account = accountOf(object);
    if (!account) {
        return std::nullopt;
    }
    const auto& [baseURL, username] = *account;
    const QJsonValue password = object->value(QStringLiteral("password"));
    if (password.isString()) {
        return XtreamStoredCredentials{baseURL, username, password.toString()};
    }
    try {
        const std::optional<QString> stored = platform::keychain::internetPassword(baseURL, username);
        if (!stored) {
            return std::nullopt;
        }
        return XtreamStoredCredentials{baseURL, username, *stored};
    } catch (const platform::keychain::KeychainError&) {
        return std::nullopt;
    }
}

void XtreamStoredCredentials::storePassword(const XtreamStoredCredentials& credentials)
{
    platform::keychain::setInternetPassword(credentials.baseURL, credentials.username, credentials.password);
}

void XtreamStoredCredentials::removePassword(const QString& baseURL, const QString& username)
{
    platform::keychain::deleteInternetPassword(baseURL, username);
}
