#include "engine/CoordinatorServices.h"

#include <new>

bool startWorkerThread(platform::ThreadProc proc, void* parameter) {
    if (platform::startThread(proc, parameter, workerStackSize))
        return true;
    // Thousands of workers can use up the address space with their stacks and their allocator
    // arenas: a refusal for that reason is a memory failure of the job, not a thread limit.
    if (!platform::threadStackFits(workerStackSize))
        throw std::bad_alloc();
    return false;
}
