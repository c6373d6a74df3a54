#include "platform/Memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

namespace platform {

namespace {

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// Control group limits at or above this are "no limit" (version 1 writes about 2^63).
constexpr std::uint64_t noLimitFrom = std::uint64_t{1} << 62;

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

// The limit counts the address space already mapped (libraries, stacks, the heap so far), so
// what is left is the limit less the process's present size.
std::uint64_t addressSpaceLeft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return unlimited;
    const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages))
        return cap;
    const std::uint64_t mapped = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return mapped < cap ? cap - mapped : 0;
}

std::uint64_t readNumber(const char* path) {
    std::ifstream file(path);
    std::uint64_t value = 0;
    if (file >> value)
        return value;
    return unlimited; // "max", or no such file
}

// The limit of the control group as mounted here, less what the group already uses: version 2
// (memory.max, memory.current), else version 1 (memory.limit_in_bytes, memory.usage_in_bytes).
std::uint64_t controlGroupLeft() {
    std::uint64_t limit = readNumber("/sys/fs/cgroup/memory.max");
    std::uint64_t used = readNumber("/sys/fs/cgroup/memory.current");
    if (limit == unlimited) {
        limit = readNumber("/sys/fs/cgroup/memory/memory.limit_in_bytes");
        used = readNumber("/sys/fs/cgroup/memory/memory.usage_in_bytes");
    }
    if (limit >= noLimitFrom)
        return unlimited;
    if (used == unlimited)
        return limit;
    return used < limit ? limit - used : 0;
}

} // namespace

std::uint64_t availableMemoryBytes() {
    return std::min({meminfoAvailable(), addressSpaceLeft(), controlGroupLeft()});
}

void limitMallocArenas() {
    mallopt(M_ARENA_MAX, 1);
}

} // namespace platform
