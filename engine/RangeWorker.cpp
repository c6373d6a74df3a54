#include "engine/RangeWorker.h"

#include "platform/Clock.h"

#include <new>

using bignum::BigInteger;
using bignum::BigUnsigned;
using bignum::Block;

CounterStretch counterStretch(BigInteger& counter, const BigInteger& last) {
    if (counter.sign() != BigInteger::positive) [[unlikely]]
        return {nullptr, 0, 1};
    const BigUnsigned& magnitude = counter.magnitude();
    const BigUnsigned& end = last.magnitude();
    const BigUnsigned::Index length = magnitude.length();
    // The counter is below last, so last is positive and at least as long. Its lowest block
    // decides the comparison only while the upper blocks agree.
    bool sameUpperBlocks = end.length() == length;
    for (BigUnsigned::Index i = 1; sameUpperBlocks && i < length; ++i)
        sameUpperBlocks = magnitude.blocks()[i] == end.blocks()[i];
    // The counter is this worker's own, not const, and a positive magnitude's block 0 is part
    // of its own array; the stretch's stores leave the length and the sign as they are and
    // never write 0, so the magnitude stays normalised.
    Block* const lowestBlock = const_cast<Block*>(magnitude.blocks());
    return {lowestBlock, lowestBlock[0], sameUpperBlocks ? end.blocks()[0] : 0};
}

bool incrementBelow(BigInteger& counter, const BigInteger& last) {
    ++counter;
    return counter < last;
}

// Not inlined into RangeThreadProc, so that the thread and the benchmarks run one and the same
// compiled loop.
[[gnu::noinline]] void walkRange(const RangeTask& task, RangeWorkerState& state) {
    walkRange(task, state, [](const BigInteger&, const std::vector<std::uint32_t>&) {});
}

std::uint32_t RangeThreadProc(void* parameter) {
    auto& task = *static_cast<RangeTask*>(parameter);
    task.startedUs = platform::steadyMicroseconds();
    try {
        RangeWorkerState state;
        walkRange(task, state);
    } catch (const std::bad_alloc&) {
        task.outOfMemory = true; // reported by the coordinator; the signal must still come
    }
    task.finishedUs = platform::steadyMicroseconds();
    // The last use of the task: from here on the coordinator may reuse or release it.
    platform::setEvent(task.doneEvent);
    return 0;
}
