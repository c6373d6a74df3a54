#include "engine/RangeWorker.h"

#include "platform/Clock.h"

#include <cstdint>
#include <memory>
#include <new>

using bignum::BigInteger;

void RangeWorkerState::holdUnranked(bignum::BigUnsigned::Index counterBlocks) {
    // Up to seven spare values in front, so that some start puts the end at its place in a
    // 32-byte chunk (the buffer's start is at least 4-byte aligned).
    constexpr std::size_t chunk = blockwalk::chunkBytes;
    constexpr std::size_t spare = chunk / sizeof(std::uint32_t) - 1;
    const std::size_t n = unranked.size();
    storage.assign(spare + n + counterBlocks, 0);
    const auto endAddress = reinterpret_cast<std::uintptr_t>(storage.data() + n);
    const std::size_t offset =
        (blockwalk::endOffsetInChunk + chunk - endAddress % chunk) % chunk / sizeof(std::uint32_t);
    permutation = std::span<std::uint32_t>(storage.data() + offset, n);
    std::copy(unranked.begin(), unranked.end(), permutation.begin());
    // Assignment would keep the old counter's storage: the counter is made anew on the buffer.
    std::destroy_at(&counter);
    std::construct_at(
        &counter, bignum::BigUnsigned::FixedStorage{storage.data() + offset + n, counterBlocks});
}

bool incrementBelow(BigInteger& counter, const BigInteger& last) {
    ++counter;
    return counter < last;
}

namespace {

template <WalkForm form> [[gnu::noinline]] WalkEnd walkWithoutVisitor(const RangeTask& task,
                                                                     RangeWorkerState& state) {
    return walkRangeAs<form>(task, state,
                             [](const BigInteger&, std::span<const std::uint32_t>) {});
}

} // namespace

// Not inlined into RangeThreadProc, so that the thread and the benchmarks run one and the same
// compiled loop.
WalkEnd walkRange(const RangeTask& task, RangeWorkerState& state) {
    return walkWithoutVisitor<defaultWalkForm>(task, state);
}

WalkEnd walkRangeIn(WalkForm form, const RangeTask& task, RangeWorkerState& state) {
#if QUORVEX_SSE2_WALK
    if (form == WalkForm::sse2)
        return walkWithoutVisitor<WalkForm::sse2>(task, state);
#endif
    (void)form;
    return walkWithoutVisitor<WalkForm::scalar>(task, state);
}

std::uint32_t RangeThreadProc(void* parameter) {
    auto& task = *static_cast<RangeTask*>(parameter);
    task.startedUs = platform::steadyMicroseconds();
    task.stopped = false;
    try {
        RangeWorkerState state;
        task.stopped = walkRange(task, state) == WalkEnd::stopped;
    } catch (const std::bad_alloc&) {
        task.outOfMemory = true; // reported by the coordinator; the signal must still come
    }
    task.finishedUs = platform::steadyMicroseconds();
    // The last use of the task: from here on the coordinator may reuse or release it.
    platform::setEvent(task.doneEvent);
    return 0;
}
