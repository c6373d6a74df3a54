#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A thread body: one untyped argument, a 32-bit exit code that nobody collects.
using ThreadProc = std::uint32_t (*)(void* parameter);

// Starts a thread that runs proc(parameter) at once and that nobody waits for, on a stack of at
// least stackSize bytes (raised to the system minimum), or of the system's default size when
// stackSize is 0. Returns 0, or why the system refused it, and then nothing runs:
// - ENOMEM: no memory for the thread: its stack could not be mapped (address space, data
//   limit, commit limit) or its start record not allocated;
// - EAGAIN: a limit on threads or processes (the per-user limit, a pids control group, the
//   system's thread maximum);
// - another errno in the rare other cases.
// The thread library reports a stack it could not map as EAGAIN too, so the stack is mapped
// here, where the failure keeps its own code.
int startThreadFor(ThreadProc proc, void* parameter, std::size_t stackSize = 0);

// startThreadFor as a yes or no: the default stack, or a stack of stackSize bytes. Workers use
// the small stack: their needs are small and their number can far exceed the processor count.
bool startThread(ThreadProc proc, void* parameter);
bool startThread(ThreadProc proc, void* parameter, std::size_t stackSize);

} // namespace platform
