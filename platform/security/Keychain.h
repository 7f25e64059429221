#pragma once
// Internet passwords in the Secret Service, by server and account.
//
// Threading: any thread. Every call blocks until the store answered or the time limit passed; the
// work itself runs on one keychain thread of our own with its own event loop, so callers need no
// event loop. No plaintext fallback: without a reachable Secret Service every call throws
// KeychainError with a message that says so. Passwords never appear in messages or logs.
// Outage: once a call found no Secret Service or ran out of time (a locked keyring waits for an
// unlock that never comes), one console line says so and every later call throws that same
// KeychainError at once, until retryAfterOutage(): the user's next action asks the store again.
// Entries: service "Vexa internet passwords", key the JSON array [server, account].

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace platform::keychain {

class KeychainError : public std::runtime_error {
public:
    explicit KeychainError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

inline constexpr std::chrono::milliseconds defaultTimeLimit{10000};

/// Forgets a remembered outage, so that the next call asks the store again. Called when the user
/// acts again (opens an account, refreshes, adds one): the keyring may have been unlocked since.
void retryAfterOutage();

/// Adds the entry, or replaces the password of the existing one.
void setInternetPassword(const QString& server, const QString& account, const QString& password,
                         std::chrono::milliseconds timeLimit = defaultTimeLimit);
/// The stored password; none when there is no entry.
std::optional<QString> internetPassword(const QString& server, const QString& account,
                                        std::chrono::milliseconds timeLimit = defaultTimeLimit);
/// Deletes the entry; a missing entry is no error.
void deleteInternetPassword(const QString& server, const QString& account,
                            std::chrono::milliseconds timeLimit = defaultTimeLimit);

} // namespace platform::keychain
