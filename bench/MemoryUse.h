#pragma once
// Resident memory of this process, from /proc/self/status (Linux).

#include <fstream>
#include <string>

namespace bench {

/// The value of a "VmRSS:" or "VmHWM:" line, in bytes.
inline long long statusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stoll(line.substr(key.size())) * 1024;
        }
    }
    return 0;
}

inline long long residentBytes()
{
    return statusBytes("VmRSS:");
}

/// Starts a new peak: the next peakResidentBytes() counts from the current resident size.
inline void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline long long peakResidentBytes()
{
    return statusBytes("VmHWM:");
}

constexpr double megabyte = 1024.0 * 1024.0;

} // namespace bench
