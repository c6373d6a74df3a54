#pragma once

#include <cstdint>

namespace platform {

// The memory this process could still allocate: the least of the system's available memory,
// the address-space limit and the control group's limit. Unknown limits count as unlimited.
std::uint64_t availableMemoryBytes();

} // namespace platform
