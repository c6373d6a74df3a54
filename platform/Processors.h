#pragma once

#include <cstdint>

namespace platform {

// The number of processors that the system reports, at least 1.
std::uint32_t processorCount();

} // namespace platform
