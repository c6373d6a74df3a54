#include "platform/Processors.h"

#include <thread>

namespace platform {

std::uint32_t processorCount() {
    const unsigned count = std::thread::hardware_concurrency(); // 0 when unknown
    return count == 0 ? 1 : static_cast<std::uint32_t>(count);
}

} // namespace platform
