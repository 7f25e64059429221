#pragma once
// The text every screen shows for a failure, whatever threw it. Reads no state; never fails.

#include <QString>

#include <exception>

/// How much of a server's own message a failure text keeps.
inline constexpr qsizetype maximumServerMessageLength = 300;

/// The user-visible description of any error, with addresses and credentials taken out, cut to
/// maximumServerMessageLength.
QString errorDescription(const std::exception_ptr& error);
