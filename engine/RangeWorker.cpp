#include "engine/RangeWorker.h"

#include "platform/Clock.h"

#include <new>

using bignum::BigInteger;

std::uint32_t RangeThreadProc(void* parameter) {
    auto& task = *static_cast<RangeTask*>(parameter);
    task.startedUs = platform::steadyMicroseconds();
    try {
        RangeWorkerState state;
        walkRange(task, state, [](const BigInteger&, const std::vector<std::uint32_t>&) {});
    } catch (const std::bad_alloc&) {
        task.outOfMemory = true; // reported by the coordinator; the signal must still come
    }
    task.finishedUs = platform::steadyMicroseconds();
    // The last use of the task: from here on the coordinator may reuse or release it.
    platform::setEvent(task.doneEvent);
    return 0;
}
