#pragma once

#include <cstdint>

namespace platform {

// The memory this process could still allocate: the least of the system's available memory,
// the address space left under its limit and what its control group may still use. Unknown
// limits count as unlimited.
std::uint64_t availableMemoryBytes();

} // namespace platform
