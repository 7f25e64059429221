#pragma once
// A body that cannot be read as a JSON array or object. Passed on unchanged by the data core, so
// that the screens can tell an unreadable answer from the server's own refusals.

#include <QString>

#include <stdexcept>

class JSONReadError : public std::runtime_error {
public:
    explicit JSONReadError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    /// The JSON reader's own description of the failure.
    const QString& message() const { return message_; }

private:
    QString message_;
};
