#pragma once

#include <cstdint>

namespace platform {

// The number of processors that the calling thread may run on (its affinity mask, which a
// process started under taskset or a container's cpuset inherits), at least 1. Falls back to
// the number the system reports when the mask cannot be read.
std::uint32_t processorCount();

} // namespace platform
