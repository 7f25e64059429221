#pragma once
// A failure of the file system that the caller cannot work around: its message names the
// operation and the path (never a credential).

#include <stdexcept>

namespace platform {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
