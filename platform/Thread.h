#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A thread body: one untyped argument, a 32-bit exit code that nobody collects.
using ThreadProc = std::uint32_t (*)(void* parameter);

// Starts a detached thread that runs proc(parameter) at once. Returns false, and starts
// nothing, when the system refuses a new thread.
bool startThread(ThreadProc proc, void* parameter);

// The same with a stack of at least stackSize bytes (raised to the system minimum). Used for
// workers, whose needs are small and whose number can far exceed the processor count.
bool startThread(ThreadProc proc, void* parameter, std::size_t stackSize);

// Whether a stack of stackSize bytes could be mapped right now. A thread start refused for want
// of memory (address space, commit limit) looks the same as one refused by a limit on threads;
// this tells them apart after the fact.
bool threadStackFits(std::size_t stackSize);

// Whether a limit on threads could be what refused a thread start: false when this process runs
// below the system's thread maximum and no per-user limit binds it (none is set, or it runs as
// root, which the per-user limit does not bind). Unlike threadStackFits, the answer does not
// change while other threads end and give back their memory.
bool threadLimitMayBind();

} // namespace platform
