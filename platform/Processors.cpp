#include "platform/Processors.h"

#include <sched.h>

#include <cerrno>

#include <thread>

namespace platform {

namespace {

std::uint32_t reportedProcessors() {
    const unsigned count = std::thread::hardware_concurrency(); // 0 when unknown
    return count == 0 ? 1 : static_cast<std::uint32_t>(count);
}

} // namespace

std::uint32_t processorCount() {
    // The mask is as wide as the kernel's processor numbering, which can exceed cpu_set_t's
    // fixed 1024 bits: grow the set until the kernel accepts it.
    for (int width = 1024; width <= (1 << 20); width *= 2) {
        cpu_set_t* set = CPU_ALLOC(width);
        if (set == nullptr)
            break;
        const std::size_t size = CPU_ALLOC_SIZE(width);
        const bool read = sched_getaffinity(0, size, set) == 0;
        const int count = read ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (read)
            return count > 0 ? static_cast<std::uint32_t>(count) : 1;
        if (errno != EINVAL)
            break;
    }
    return reportedProcessors();
}

} // namespace platform
