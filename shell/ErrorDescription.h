#pragma once
// The text every screen shows for a failure, whatever threw it. Reads no state; never fails.

#include <QString>

#include <exception>

/// The user-visible description of any error, with addresses and credentials taken out.
QString errorDescription(const std::exception_ptr& error);
