#pragma once

#include "bignum/BigInteger.h"
#include "engine/BlockWalk.h"
#include "engine/JobMonitor.h"
#include "engine/NextPermutation.h"
#include "engine/Unranking.h"
#include "platform/Event.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <list>
#include <span>
#include <utility>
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
    // Optional: where the worker reports its progress and reads the job's stop request; the
    // coordinator sets it with the job's monitor. The worker sets stopped when it ended its walk
    // on a stop request, before the range's end.
    JobMonitor* monitor = nullptr;
    bool stopped = false;
};

// The worker's own data, shared with nobody. counter is the index of the permutation held.
struct RangeWorkerState {
    std::list<std::uint32_t> remaining;
    std::vector<std::uint32_t> unranked; // what the unranking gives, copied into storage
    // One buffer, [spare | permutation | the counter's blocks]: the counter's lowest block right
    // after the permutation's last value, the permutation's end at 28 mod 32 bytes, so that the
    // block walk writes the last three values and the lowest block with one aligned 16-byte
    // store, and the last five values with it lie in one 32-byte chunk (BlockWalk.h).
    std::vector<std::uint32_t> storage;
    std::span<std::uint32_t> permutation;
    // A number on fixed storage: its blocks are the buffer's last counterBlocks values.
    bignum::BigInteger counter;

    // Lays unranked out in storage, as permutation, and makes counter zero on the
    // counterBlocks values after it. Any earlier counter and permutation views are void.
    void holdUnranked(bignum::BigUnsigned::Index counterBlocks);
};

// How a walk ended: at its range's end (or on the successor's guard), or at a stop request.
enum class WalkEnd { finished, stopped };

namespace rangewalk {

// The walk's reports to the job's monitor, if any: how many permutations it has held since the
// last report, and at each report whether the job is to stop. The count lives in a register
// between reports; a report is a relaxed atomic add to the monitor.
class Reports {
public:
    Reports(JobMonitor* monitor, std::uint64_t held) noexcept : monitor_(monitor), held_(held) {}
    void add(std::uint64_t held) noexcept { held_ += held; }
    // Reports and returns true when the job is to go on.
    bool report() noexcept {
        if (monitor_ == nullptr)
            return true;
        monitor_->addSteps(held_);
        held_ = 0;
        return !monitor_->stopRequested();
    }

private:
    JobMonitor* monitor_;
    std::uint64_t held_;
};

enum class StretchEnd { goOn, guard, stopped };

// The steps of one counter window (see BigUnsigned::LowBlockWindow): single steps until the
// last five values descend, then whole blocks of 120 with a report every ~2^20 steps, then the
// rest singly. Below six values every step is a single one. The counter's block is stored at
// every step, so it is exact wherever the walk stops.
template <WalkForm form, blockwalk::Barrier barrier, class AfterStep>
inline StretchEnd walkStretch(std::uint32_t* begin, std::uint32_t* end,
                              const bignum::BigUnsigned::LowBlockWindow& window, Reports& reports,
                              AfterStep& afterStep) {
    bignum::Block* const counter = window.block();
    assert(counter == end && "the counter's lowest block lies right after the permutation");
    bignum::Block count = window.value();
    bignum::Block left = window.stepsLeft();
    const auto singleSteps = [&](bignum::Block steps) {
        reports.add(steps);
        for (; steps != 0; --steps) {
            *counter = ++count;
            if (!nextPermutation(begin, end))
                return false;
            afterStep();
        }
        return true;
    };
    if (end - begin >= 6) {
        const bignum::Block toBlockEdge =
            blockwalk::blockSteps - 1 - blockwalk::rankOfLastFive(end - 5);
        const bignum::Block singles = std::min(left, toBlockEdge);
        if (!singleSteps(singles))
            return StretchEnd::guard;
        left -= singles;
        blockwalk::BlockValues values = blockwalk::valuesOfDescending(end);
        while (left >= blockwalk::blockSteps) {
            bignum::Block blocks = std::min(left / blockwalk::blockSteps,
                                            blockwalk::blocksBetweenReports);
            left -= blocks * blockwalk::blockSteps;
            reports.add(std::uint64_t{blocks} * blockwalk::blockSteps);
            for (; blocks != 0; --blocks) {
                if (!blockwalk::walkBlock<form, barrier>(begin, end, values, count + 1, afterStep))
                    return StretchEnd::guard;
                count += blockwalk::blockSteps;
            }
            if (!reports.report())
                return StretchEnd::stopped;
        }
    }
    return singleSteps(left) ? StretchEnd::goOn : StretchEnd::guard;
}

} // namespace rangewalk

// One step of the counter by the general operations: ++counter, then counter < last. Out of
// line: it runs once per 2^32 steps or per range, and a call inside the loop would make the
// compiler reload every field around it.
[[gnu::noinline]] bool incrementBelow(bignum::BigInteger& counter, const bignum::BigInteger& last);

// Walks the task's range: unranks first, then repeatedly increments the counter, stops when it
// is no longer below last, and otherwise steps the permutation to its successor. Calls
// visit(counter, permutation) with a read-only view of the permutation for every permutation
// that it holds: the unranked one (even for an empty range, whose first is not in it) and each
// successor. The worker thread passes a visitor that does nothing, so that its loop costs
// exactly the three steps; tests pass one that records what the walk holds.
//
// Between the counter's carries and before last, the counter is stepped through its lowest
// block's window and the permutation mostly in blocks of 120 (BlockWalk.h). With a monitor in
// the task, the walk reports its progress and reads the stop request every ~2^20 steps; at a
// stop it returns WalkEnd::stopped with the counter holding the index of the permutation held
// (first, with no permutation visited, when the stop came during the unranking).
template <WalkForm form, blockwalk::Barrier barrier = blockwalk::Barrier::kept, class Visitor>
inline WalkEnd walkRangeAs(const RangeTask& task, RangeWorkerState& state, Visitor&& visit) {
    assert(!(task.last < task.first) && "a range ends where it starts or after");
    // At a large n the unranking is the longest part of the walk's start: it reads the stop
    // request too, and a stop there leaves no permutation held.
    const bignum::Cancellation stop = task.monitor != nullptr
                                          ? bignum::Cancellation(task.monitor->stopFlag())
                                          : bignum::Cancellation();
    if (!unrankPermutationUnlessStopped(state.remaining, task.n, state.unranked, task.first, stop)
             .has_value()) {
        state.counter = task.first;
        return WalkEnd::stopped;
    }
    // The counter goes up to last, or to first + 1 for an empty range: never past last + 1.
    state.holdUnranked(task.last.magnitude().length() + 1);
    state.counter = task.first;
    const bignum::BigInteger& counter = state.counter;
    const std::span<const std::uint32_t> view = state.permutation;
    visit(counter, view);
    std::uint32_t* const begin = state.permutation.data();
    std::uint32_t* const end = begin + state.permutation.size();
    const auto afterStep = [&] { visit(counter, view); };
    rangewalk::Reports reports(task.monitor, task.first < task.last ? 1 : 0);
    for (;;) {
        if (!incrementBelow(state.counter, task.last))
            break;
        // Only a guard: the range test stops the final worker on the descending arrangement.
        if (!nextPermutation(begin, end))
            break;
        reports.add(1);
        visit(counter, view);
        if (counter.sign() != bignum::BigInteger::positive) [[unlikely]]
            continue; // never from a first that is not negative
        const rangewalk::StretchEnd stretchEnd = rangewalk::walkStretch<form, barrier>(
            begin, end, state.counter.lowBlockWindowBelow(task.last), reports, afterStep);
        if (stretchEnd == rangewalk::StretchEnd::stopped)
            return WalkEnd::stopped;
        if (stretchEnd == rangewalk::StretchEnd::guard)
            break;
    }
    reports.report();
    return WalkEnd::finished;
}

template <class Visitor>
inline WalkEnd walkRange(const RangeTask& task, RangeWorkerState& state, Visitor&& visit) {
    return walkRangeAs<defaultWalkForm>(task, state, std::forward<Visitor>(visit));
}

// The walk without a visitor, as the worker thread runs it: compiled once, with the flags its
// loop needs. walkRangeIn runs the given form (each form compiled once too).
WalkEnd walkRange(const RangeTask& task, RangeWorkerState& state);
WalkEnd walkRangeIn(WalkForm form, const RangeTask& task, RangeWorkerState& state);

// Worker thread body; parameter is the address of its RangeTask. Generates the range's
// permutations without storing or showing them, signals doneEvent once after the last one,
// then releases its own data. Always returns 0.
std::uint32_t RangeThreadProc(void* parameter);
