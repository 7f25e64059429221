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

std::optional<XtreamStoredCredentials> XtreamStoredCredentials::fromLink(const QString& link)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(link.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue baseURL = object.value(QStringLiteral("baseURL"));
    const QJsonValue username = object.value(QStringLiteral("username"));
    if (!baseURL.isString() || !username.isString()) {
        return std::nullopt;
    }
    const QJsonValue password = object.value(QStringLiteral("password"));
    if (password.isString()) {
        return XtreamStoredCredentials{baseURL.toString(), username.toString(), password.toString()};
    }
    try {
        const std::optional<QString> stored =
            platform::keychain::internetPassword(baseURL.toString(), username.toString());
        if (!stored) {
            return std::nullopt;
        }
        return XtreamStoredCredentials{baseURL.toString(), username.toString(), *stored};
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
