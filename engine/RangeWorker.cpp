#include "engine/RangeWorker.h"

#include "platform/Clock.h"

using bignum::BigInteger;

std::uint32_t RangeThreadProc(void* parameter) {
    auto& task = *static_cast<RangeTask*>(parameter);
    task.startedUs = platform::steadyMicroseconds();
    RangeWorkerState state;
    walkRange(task, state, [](const BigInteger&, const std::vector<std::uint32_t>&) {});
    task.finishedUs = platform::steadyMicroseconds();
    // The last use of the task: from here on the coordinator may reuse or release it.
    platform::setEvent(task.doneEvent);
    return 0; // state is released after the signal, outside the coordinator's wait
}
