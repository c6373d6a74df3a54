#pragma once

#include <cstdint>

namespace platform {

// The memory this process could still allocate: the least of the system's available memory,
// the address space left under its limit and what its control group may still use. Unknown
// limits count as unlimited.
std::uint64_t availableMemoryBytes();

// Keeps the allocator to its main arena for every thread: by default each new thread that
// allocates may get an arena of its own, which reserves 64 MiB of address space, so that under an
// address-space limit a job of thousands of workers would fit or not by the moment each one first
// allocates. The workers allocate only before their walk (its bounds and its counter), so sharing
// one arena costs nothing measurable. Called first thing in main, before any thread starts.
void limitMallocArenas();

} // namespace platform
