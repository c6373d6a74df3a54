/*
 * Steps through a task's range with a counter and a permutation advancing together. An outer loop
 * makes one full-width increment and one permutation step, then hands over the run in which only
 * the counter's lowest block changes. That inner stretch takes single steps up to a block edge,
 * then whole blocks, then single steps for the rest, and its result tells the outer loop whether
 * to go on.
 */
#include "engine/bench/PairedStoreWalk.h"

#include "engine/bench/PairedStoreBlocks.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <span>
#include <vector>

using bignum::BigInteger;

namespace {

struct PairedStoreState {
    std::list<std::uint32_t> remaining;
    std::vector<std::uint32_t> unranked;
    std::vector<std::uint32_t> storage;
    std::span<std::uint32_t> permutation;
    BigInteger counter;

    void holdUnranked() {
        constexpr std::size_t boundary = 32;
        constexpr std::size_t spare = boundary / sizeof(std::uint32_t) - 1;
        const std::size_t n = unranked.size();
        storage.assign(n + spare, 0);
        const auto endAddress = reinterpret_cast<std::uintptr_t>(storage.data() + n);
        // The address is known only after the allocation, so the spare elements leave room to
        // shift the permutation until its end meets the boundary. An end at 20 modulo 32 lacks 12
        // bytes and moves 3 elements; the largest shift, 28 bytes, uses all 7 spare ones.
        const std::size_t offset =
            (boundary - endAddress % boundary) % boundary / sizeof(std::uint32_t);
        permutation = std::span<std::uint32_t>(storage.data() + offset, n);
        std::copy(unranked.begin(), unranked.end(), permutation.begin());
    }
};

template <WalkForm form>
rangewalk::StretchEnd walkStretch(std::uint32_t* begin, std::uint32_t* end,
                                  const bignum::BigUnsigned::LowBlockWindow& window,
                                  rangewalk::Reports& reports) {
    const auto afterStep = [] {};
    bignum::Block* const counter = window.block();
    bignum::Block count = window.value();
    bignum::Block left = window.stepsLeft();
    const auto singleSteps = [&](bignum::Block steps) {
        reports.add(steps);
        for (; steps != 0; --steps) {
            *counter = ++count;
            if (!nextPermutation(begin, end))
                return false;
        }
        return true;
    };
    if (end - begin >= 6) {
        // Blocks start only once the last five elements have reached their final order. With 120
        // orders, rank 117 needs two single steps to get to 119, or fewer if the stretch ends
        // first.
        const bignum::Block toBlockEdge =
            pairedstorewalk::blockSteps - 1 - pairedstorewalk::rankOfLastFive(end - 5);
        const bignum::Block singles = std::min(left, toBlockEdge);
        if (!singleSteps(singles))
            return rangewalk::StretchEnd::guard;
        left -= singles;
        while (left >= pairedstorewalk::blockSteps) {
            // The cap on a batch bounds how many steps pass before the next report can end the
            // walk.
            bignum::Block blocks =
                std::min(left / pairedstorewalk::blockSteps, pairedstorewalk::blocksBetweenReports);
            left -= blocks * pairedstorewalk::blockSteps;
            reports.add(std::uint64_t{blocks} * pairedstorewalk::blockSteps);
            for (; blocks != 0; --blocks) {
                if (!pairedstorewalk::walkBlock<form>(begin, end, counter, count + 1, afterStep))
                    return rangewalk::StretchEnd::guard;
                count += pairedstorewalk::blockSteps;
            }
            if (!reports.report())
                return rangewalk::StretchEnd::stopped;
        }
    }
    return singleSteps(left) ? rangewalk::StretchEnd::goOn : rangewalk::StretchEnd::guard;
}

template <WalkForm form> [[gnu::noinline]] std::uint32_t walk(const RangeTask& task) {
    PairedStoreState state;
    unrankPermutation(state.remaining, task.n, state.unranked, task.first);
    state.holdUnranked();
    state.counter = task.first;
    std::uint32_t* const begin = state.permutation.data();
    std::uint32_t* const end = begin + state.permutation.size();
    // The unranked first permutation already counts as done unless the range is empty: a range
    // from 0 to 5 starts at 1 and its steps add the other 4.
    rangewalk::Reports reports(task.monitor, task.first < task.last ? 1 : 0);
    for (;;) {
        if (!incrementBelow(state.counter, task.last))
            break;
        if (!nextPermutation(begin, end))
            break;
        reports.add(1);
        // Only a positive counter is advanced through its lowest block alone; zero and negative
        // values take the full increment again.
        if (state.counter.sign() != BigInteger::positive) [[unlikely]]
            continue;
        const rangewalk::StretchEnd stretchEnd =
            walkStretch<form>(begin, end, state.counter.lowBlockWindowBelow(task.last), reports);
        if (stretchEnd != rangewalk::StretchEnd::goOn)
            break;
    }
    reports.report();
    // With no elements there is no front or back to read.
    return state.permutation.empty() ? 0 : state.permutation.front() ^ state.permutation.back();
}

} // namespace

std::uint32_t pairedStoreWalk(WalkForm form, const RangeTask& task) {
#if QUORVEX_SSE2_WALK
    if (form == WalkForm::sse2)
        return walk<WalkForm::sse2>(task);
#endif
    (void)form;
    return walk<WalkForm::scalar>(task);
}
