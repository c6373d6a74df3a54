#include "engine/CoordinatorServices.h"

#include <new>

bool startWorkerThread(platform::ThreadProc proc, void* parameter) {
    if (platform::startThread(proc, parameter, workerStackSize))
        return true;
    // Thousands of workers can use up the address space with their stacks and their allocator
    // arenas: a refusal for that reason is a memory failure of the job, not a thread limit. When
    // no thread limit can be the cause it is memory; otherwise a stack that does not fit now says
    // so (that check races with workers ending and giving back their stacks).
    if (!platform::threadLimitMayBind() || !platform::threadStackFits(workerStackSize))
        throw std::bad_alloc();
    return false;
}
