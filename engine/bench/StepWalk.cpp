/*
 * Walks a range one permutation at a time, with a full counter increment to enter each window and
 * plain stores into the counter's lowest block within it.
 */
#include "engine/bench/StepWalk.h"

using bignum::BigInteger;

void stepWalk(const RangeTask& task, RangeWorkerState& state) {
    unrankPermutation(state.remaining, task.n, state.unranked, task.first);
    state.holdUnranked(task.last.magnitude().length() + 1);
    state.counter = task.first;
    std::uint32_t* const begin = state.permutation.data();
    std::uint32_t* const end = begin + state.permutation.size();
    for (;;) {
        if (!incrementBelow(state.counter, task.last))
            break;
        if (!nextPermutation(begin, end))
            break;
        if (state.counter.sign() != BigInteger::positive)
            continue;
        const bignum::BigUnsigned::LowBlockWindow window =
            state.counter.lowBlockWindowBelow(task.last);
        bignum::Block* const lowestBlock = window.block();
        const bignum::Block stop = window.stop();
        // The outer loop has already stepped to the window's current value, so the stores begin
        // one above it, and the stop value itself is left to the next full increment.
        for (bignum::Block value = window.value() + 1; value != stop; ++value) {
            *lowestBlock = value;
            if (!nextPermutation(begin, end))
                return;
        }
    }
}
