#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>

/// The sign-in of one Xtream Codes account. A saved playlist keeps baseURL and username in its link;
/// the password lives in the keychain under (baseURL, username), shared by playlists of one account.
///
/// Every call that reaches the keychain (fromLink and loadFromLink for a link without a password,
/// storePassword, removePassword, removePasswordIfUnused) blocks until the Secret Service answered
/// or its time limit passed, up to 10 s: never call them on the main thread, run them on the pool.
struct XtreamStoredCredentials {
    QString baseURL; // normalised server address
    QString username;
    QString password;

    friend bool operator==(const XtreamStoredCredentials&, const XtreamStoredCredentials&) = default;

    /// The link text: compact JSON with "baseURL" and "username", never the password.
    static QString jsonText(const XtreamStoredCredentials& credentials);
    /// The credentials of a saved link; none for anything unreadable. A link that still carries
    /// "password" is read with it and the keychain is not asked. Never throws.
    static std::optional<XtreamStoredCredentials> fromLink(const QString& link);
    /// Like fromLink, but a keychain that cannot answer throws its KeychainError instead of
    /// reading as no credentials.
    static std::optional<XtreamStoredCredentials> loadFromLink(const QString& link);
    /// The server address and user name of a link, without asking the keychain; none for a link
    /// that is no JSON object with both as strings.
    static std::optional<std::pair<QString, QString>> serverAndUsername(const QString& link);
    /// Writes the password into the keychain; throws platform::keychain::KeychainError. Holds the
    /// lock of removePasswordIfUnused while it writes.
    static void storePassword(const XtreamStoredCredentials& credentials);
    /// Deletes the keychain entry; a missing one is no error. Throws KeychainError.
    static void removePassword(const QString& baseURL, const QString& username);
    /// Asks `isStillUsed` and, when it answers no, deletes the entry; both under one lock that
    /// storePassword takes too, so a delete racing an add of the same account never removes the
    /// password the add has just stored. Throws KeychainError and what `isStillUsed` throws.
    static void removePasswordIfUnused(const QString& baseURL, const QString& username,
                                       const std::function<bool()>& isStillUsed);
};
