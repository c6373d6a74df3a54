#include "platform/Memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

namespace platform {

namespace {

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t meminfoAvailable() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemAvailable:")
            return kib * 1024;
    }
    return unlimited;
}

std::uint64_t addressSpaceLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return unlimited;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t cgroupLimit() {
    std::ifstream file("/sys/fs/cgroup/memory.max");
    std::uint64_t bytes = 0;
    if (file >> bytes)
        return bytes;
    return unlimited; // "max", or no such file
}

} // namespace

std::uint64_t availableMemoryBytes() {
    return std::min({meminfoAvailable(), addressSpaceLimit(), cgroupLimit()});
}

} // namespace platform
