#pragma once

// The block walk as it was before the counter's lowest block moved beside the array's end: two
// stores per step, the counter's and the array's, paired in 32-byte chunks. Frozen as a
// reference for the walk bench; the text below is as it stood.
//
// The walk's fast path: 120 successor steps at a time over the last five values.
//
// Along a lexicographic walk the last five values run through their 120 arrangements in a fixed
// order, and which positions change at each step, and to what, depends only on the step's place
// in that round. So a round (a block) is written out as straight-line code: one step that moves
// a new value into the sixth position from the end and lays the five out sorted, then for each
// of the five values in turn, that value in the fifth position from the end and the 24
// arrangements of the other four behind it. Each step still stores the counter's lowest block
// and the permutation, so that both are exact at every step; nothing is read back.
//
// The store order is chosen for the store buffer: two consecutive stores to the same 32-byte
// chunk commit together. The array's end lies on a 32-byte boundary, so its last four values
// are one aligned 16-byte store; steps alternate "counter, array" and "array, counter", so that
// every store pairs with the one before it.

#include "bignum/BigUnsigned.h"
#include "engine/NextPermutation.h"
#include "engine/WalkForm.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#if QUORVEX_SSE2_WALK
#include <emmintrin.h>
#endif

namespace pairedstorewalk {

inline constexpr std::uint32_t blockSteps = 120;
// The steps between two reports of the walk's progress (and reads of its stop request), in
// whole blocks: about 2^20 steps, a millisecond or so.
inline constexpr std::uint32_t blocksBetweenReports = (std::uint32_t{1} << 20) / blockSteps;

// The 24 arrangements of four sorted values in lexicographic order, as indices into them.
inline constexpr std::array<std::array<std::uint8_t, 4>, 24> arrangementsOfFour = [] {
    std::array<std::array<std::uint8_t, 4>, 24> result{};
    std::array<std::uint8_t, 4> arrangement = {0, 1, 2, 3};
    for (auto& row : result) {
        row = arrangement;
        std::next_permutation(arrangement.begin(), arrangement.end());
    }
    return result;
}();

// The place of the last five values among their 120 arrangements (0 when ascending, 119 when
// descending): the permutation's index modulo 120. Values are distinct.
inline std::uint32_t rankOfLastFive(const std::uint32_t* five) noexcept {
    std::uint32_t rank = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t smallerBehind = 0;
        for (int j = i + 1; j < 5; ++j)
            smallerBehind += five[j] < five[i] ? 1 : 0;
        rank = rank * static_cast<std::uint32_t>(5 - i) + smallerBehind;
    }
    return rank;
}

// Keeps every store before it and every load after it. Without it the compiler sees that each
// step's stores are overwritten by the next step's before anything reads them, and deletes
// them: the permutations would no longer be generated.
[[gnu::always_inline]] inline void keepStores() noexcept {
    asm volatile("" ::: "memory");
}

// Whether the k-th arrangement of a sub-block holds another value than the one before at place
// p; at a sub-block's start every place is written.
template <std::size_t k, std::size_t p>
inline constexpr bool placeChanges =
    k == 0 || arrangementsOfFour[k][p] != arrangementsOfFour[k - 1][p];

template <std::size_t k, std::size_t p>
[[gnu::always_inline]] inline void scalarStore(std::uint32_t* end,
                                               std::array<std::uint32_t, 4> four) {
    if constexpr (placeChanges<k, p>)
        end[static_cast<std::ptrdiff_t>(p) - 4] = four[arrangementsOfFour[k][p]];
}

// Step k of a sub-block: the counter's lowest block becomes `count`, the last four values
// their k-th arrangement, and at k = 0 with `lead`, the fifth from the end becomes leadValue.
// Even steps store the counter first, odd ones last (see the top of the file).
template <WalkForm form, std::size_t k, bool lead, class Four, class AfterStep>
[[gnu::always_inline]] inline void blockStep(std::uint32_t* end, Four four, std::uint32_t leadValue,
                                             bignum::Block* counter, bignum::Block count,
                                             AfterStep& afterStep) {
    constexpr bool counterFirst = k % 2 == 0;
    if constexpr (counterFirst)
        *counter = count;
    if constexpr (lead && k == 0)
        end[-5] = leadValue;
#if QUORVEX_SSE2_WALK
    if constexpr (form == WalkForm::sse2) {
        constexpr auto& a = arrangementsOfFour[k];
        constexpr int order = a[0] | a[1] << 2 | a[2] << 4 | a[3] << 6;
        _mm_store_si128(reinterpret_cast<__m128i*>(end - 4), _mm_shuffle_epi32(four, order));
    }
#endif
    if constexpr (form == WalkForm::scalar) {
        scalarStore<k, 0>(end, four);
        scalarStore<k, 1>(end, four);
        scalarStore<k, 2>(end, four);
        scalarStore<k, 3>(end, four);
    }
    if constexpr (!counterFirst)
        *counter = count;
    keepStores();
    afterStep();
}

// The steps `from`..23 of a sub-block: the last four values in their arrangements in turn,
// with the counter at base + k. Everything by value: after each step's barrier, anything in
// memory would be loaded again.
template <WalkForm form, std::size_t from, bool lead, class Four, class AfterStep, std::size_t... k>
[[gnu::always_inline]] inline void
subBlockSteps(std::uint32_t* end, Four four, std::uint32_t leadValue, bignum::Block* counter,
              bignum::Block base, AfterStep& afterStep, std::index_sequence<k...>) {
    (blockStep<form, k + from, lead>(end, four, leadValue, counter,
                                     base + static_cast<bignum::Block>(k + from), afterStep),
     ...);
}

template <WalkForm form, std::size_t from, bool lead, class Four, class AfterStep>
[[gnu::always_inline]] inline void subBlock(std::uint32_t* end, Four four, std::uint32_t leadValue,
                                            bignum::Block* counter, bignum::Block base,
                                            AfterStep& afterStep) {
    subBlockSteps<form, from, lead>(end, four, leadValue, counter, base, afterStep,
                                    std::make_index_sequence<24 - from>{});
}

// The four sorted values other than five[skip], in the form's representation.
template <WalkForm form, std::size_t skip>
[[gnu::always_inline]] inline auto fourWithout(const std::uint32_t (&five)[5]) {
    constexpr std::size_t i0 = skip <= 0, i1 = 1 + (skip <= 1), i2 = 2 + (skip <= 2),
                          i3 = 3 + (skip <= 3);
#if QUORVEX_SSE2_WALK
    if constexpr (form == WalkForm::sse2) {
        return _mm_setr_epi32(static_cast<int>(five[i0]), static_cast<int>(five[i1]),
                              static_cast<int>(five[i2]), static_cast<int>(five[i3]));
    } else
#endif
    {
        return std::array<std::uint32_t, 4>{five[i0], five[i1], five[i2], five[i3]};
    }
}

// One block of 120 steps from the permutation whose last five values descend (index 119 modulo
// 120) to the next such one; the counter's lowest block goes from base - 1 to base + 119 and
// must not wrap on the way. afterStep() runs after every step. Returns false, after the first
// step, only where the successor wraps round (from the greatest arrangement), which a walk that
// stays below n! never meets. Needs at least six values and end on a 16-byte boundary.
template <WalkForm form, class AfterStep>
[[gnu::always_inline]] inline bool walkBlock(std::uint32_t* begin, std::uint32_t* end,
                                             bignum::Block* counter, bignum::Block base,
                                             AfterStep& afterStep) {
    // The first step changes the sixth value from the end: the next larger of the five behind
    // it, if there is one, else the general successor, which changes more. Either way the five
    // are then in ascending order.
    *counter = base;
    std::uint32_t* const tail = end - 5;
    const std::uint32_t x = tail[-1];
    if (x < tail[0]) {
        std::uint32_t* successor = end - 1;
        while (!(x < *successor))
            --successor;
        tail[-1] = *successor;
        *successor = x;
        std::swap(tail[0], tail[4]);
        std::swap(tail[1], tail[3]);
    } else if (!nextPermutationByScan(begin, end)) {
        return false;
    }
    keepStores();
    afterStep();
    const std::uint32_t five[5] = {tail[0], tail[1], tail[2], tail[3], tail[4]};
    subBlock<form, 1, false>(end, fourWithout<form, 0>(five), 0, counter, base, afterStep);
    subBlock<form, 0, true>(end, fourWithout<form, 1>(five), five[1], counter, base + 24,
                            afterStep);
    subBlock<form, 0, true>(end, fourWithout<form, 2>(five), five[2], counter, base + 48,
                            afterStep);
    subBlock<form, 0, true>(end, fourWithout<form, 3>(five), five[3], counter, base + 72,
                            afterStep);
    subBlock<form, 0, true>(end, fourWithout<form, 4>(five), five[4], counter, base + 96,
                            afterStep);
    return true;
}

} // namespace pairedstorewalk
