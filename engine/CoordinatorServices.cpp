#include "engine/CoordinatorServices.h"

int startWorkerThread(platform::ThreadProc proc, void* parameter) {
    return platform::startThreadFor(proc, parameter, workerStackSize);
}

int startCoordinatorThread(platform::ThreadProc proc, void* parameter) {
    // The factorial's product and its text recurse deeper than a worker: the default stack.
    return platform::startThreadFor(proc, parameter);
}
