#include "engine/CoordinatorServices.h"

bool startWorkerThread(platform::ThreadProc proc, void* parameter) {
    return platform::startThread(proc, parameter, workerStackSize);
}
