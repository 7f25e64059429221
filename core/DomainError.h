#pragma once
// The one error type of the data core. Its message is the user-visible description; the playlist
// screen matches several messages word for word, so they are part of the interface.

#include <QString>

#include <exception>

class DomainError : public std::exception {
public:
    // Order matters to no storage; kept as declared.
    enum class Kind { validation, network, parsing, persistence };

    DomainError(Kind kind, QString message);

    static DomainError validation(QString message) { return {Kind::validation, std::move(message)}; }
    static DomainError network(QString message) { return {Kind::network, std::move(message)}; }
    static DomainError parsing(QString message) { return {Kind::parsing, std::move(message)}; }
    static DomainError persistence(QString message) { return {Kind::persistence, std::move(message)}; }

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    /// The description shown to the user: the message, for every case.
    const QString& description() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

    friend bool operator==(const DomainError& a, const DomainError& b)
    {
        return a.kind_ == b.kind_ && a.message_ == b.message_;
    }

private:
    Kind kind_;
    QString message_;
    QByteArray utf8_;
};
