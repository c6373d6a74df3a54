#pragma once

#include "bignum/BigInteger.h"
#include "engine/NextPermutation.h"
#include "engine/Unranking.h"
#include "platform/Event.h"

#include <cassert>
#include <cstdint>
#include <list>
#include <vector>

// One worker's share of a run: the permutations of 0..n-1 with indices in [first, last).
// The coordinator owns it and writes it completely before the worker starts; the worker only
// reads it and, once it has signalled doneEvent, does not touch it again. Destroying a task
// does not close doneEvent: the coordinator closes each run's events itself.
struct RangeTask {
    std::uint32_t n = 1;
    bignum::BigInteger first{1u};
    bignum::BigInteger last{1u};
    platform::EventHandle doneEvent = platform::invalidEventHandle;
    // Written by the worker, outside its loop: when it began and when it was about to signal
    // (platform::steadyMicroseconds). The signal hands them to the coordinator with the event.
    std::uint64_t startedUs = 0;
    std::uint64_t finishedUs = 0;
    // Set by the worker when it could not get the memory for its walk; the range is then not
    // walked in full.
    bool outOfMemory = false;
};

// The worker's own data, shared with nobody. counter is the index of the permutation held.
struct RangeWorkerState {
    std::list<std::uint32_t> remaining;
    std::vector<std::uint32_t> permutation;
    bignum::BigInteger counter;
};

// A stretch of the walk in which only the counter's lowest block changes: the upper blocks
// stay as they are until that block wraps, and the comparison with the range's end is decided
// by the lowest block alone. Within it the walk steps a copy of the block in a register and
// stores it into the counter's own block at every step, so that the counter always holds the
// index of the permutation held; the carry and the range's end are left to the real ++ and <.
struct CounterStretch {
    bignum::Block* lowestBlock; // the counter's block 0, written in place
    bignum::Block value;        // what it holds
    // The lowest block's value at which the stretch ends: the end's lowest block when the end
    // has the counter's upper blocks, else 0, where the block wraps and carries.
    bignum::Block stop;
};

// The stretch that starts at counter, which the caller has found below last. A counter that
// is not positive gets a stretch of no steps. Out of line: it runs once per 2^32
// steps, and a call inside the loop would make the compiler reload every field around it.
[[gnu::noinline]] CounterStretch counterStretch(bignum::BigInteger& counter,
                                                const bignum::BigInteger& last);

// One step of the counter by the general operations: ++counter, then counter < last. Out of
// line for the same reason.
[[gnu::noinline]] bool incrementBelow(bignum::BigInteger& counter, const bignum::BigInteger& last);

// Walks the task's range: unranks first, then repeatedly increments the counter, stops when it
// is no longer below last, and otherwise steps the permutation to its successor. Calls
// visit(counter, permutation) for every permutation that it holds: the unranked one (even for
// an empty range, whose first is not in it) and each successor. The worker thread passes a
// visitor that does nothing, so that its loop costs exactly the three steps; tests pass one
// that records what the walk holds.
template <class Visitor>
inline void walkRange(const RangeTask& task, RangeWorkerState& state, Visitor&& visit) {
    assert(!(task.last < task.first) && "a range ends where it starts or after");
    unrankPermutation(state.remaining, task.n, state.permutation, task.first);
    state.counter = task.first;
    const auto& counter = static_cast<const bignum::BigInteger&>(state.counter);
    const auto& permutation = static_cast<const std::vector<std::uint32_t>&>(state.permutation);
    visit(counter, permutation);
    std::uint32_t* const begin = state.permutation.data();
    std::uint32_t* const end = begin + state.permutation.size();
    for (;;) {
        if (!incrementBelow(state.counter, task.last))
            break;
        // Only a guard: the range test stops the final worker on the descending arrangement.
        if (!nextPermutation(begin, end))
            break;
        visit(counter, permutation);
        // The same three steps, with the counter's increment and comparison on its lowest
        // block; nothing in this loop reads a field of the counter or of the range's end.
        const CounterStretch stretch = counterStretch(state.counter, task.last);
        bignum::Block* const lowestBlock = stretch.lowestBlock;
        const bignum::Block stop = stretch.stop;
        for (bignum::Block value = stretch.value + 1; value != stop; ++value) {
            *lowestBlock = value;
            if (!nextPermutation(begin, end))
                return;
            visit(counter, permutation);
        }
    }
}

// The walk without a visitor, as the worker thread runs it: compiled once, with the flags its
// loop needs.
void walkRange(const RangeTask& task, RangeWorkerState& state);

// Worker thread body; parameter is the address of its RangeTask. Generates the range's
// permutations without storing or showing them, signals doneEvent once after the last one,
// then releases its own data. Always returns 0.
std::uint32_t RangeThreadProc(void* parameter);
