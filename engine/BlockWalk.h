#pragma once

// The walk's fast path: 120 successor steps at a time over the last five values.
//
// Along a lexicographic walk the last five values run through their 120 arrangements in a fixed
// order, and which positions change at each step, and to what, depends only on the step's place
// in that round. So a round (a block) is written out as straight-line code: one step that moves
// a new value into the sixth position from the end and lays the five out sorted, then for each
// of the five values in turn, that value in the fifth position from the end and the 24
// arrangements of the other four behind it; within those, each of the four in the fourth
// position from the end and the 6 arrangements of the other three behind it. Each step still
// stores the counter's lowest block and the permutation, so that both are exact at every step;
// nothing is read back.
//
// The layout makes that one store per step: the worker's buffer is [spare | the permutation |
// the counter's blocks], so that the counter's lowest block is end[0], right after the last
// value, and the end lies at 28 mod 32 bytes. The last three values and the lowest block are
// then one aligned 16-byte store, which is all that changes in five steps of six; the fourth
// from the end gets a scalar store every 6th step, the fifth every 24th, and all of them fall
// into one 32-byte chunk with the 16 bytes. The five values and the sixth stay in registers
// from block to block, and the block's first step picks the new sixth without branches.

#include "bignum/BigUnsigned.h"
#include "engine/NextPermutation.h"
#include "engine/WalkForm.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if QUORVEX_SSE2_WALK
#include <emmintrin.h>
#endif

namespace blockwalk {

inline constexpr std::uint32_t blockSteps = 120;
// The steps between two reports of the walk's progress (and reads of its stop request), in
// whole blocks: about 2^20 steps, a millisecond or so.
inline constexpr std::uint32_t blocksBetweenReports = (std::uint32_t{1} << 20) / blockSteps;

// Where the permutation's end (the counter's lowest block) lies: at 28 bytes into a 32-byte
// chunk.
inline constexpr std::size_t chunkBytes = 32;
inline constexpr std::size_t endOffsetInChunk = 28;

// The 6 arrangements of three sorted values in lexicographic order, as indices into them.
inline constexpr std::array<std::array<std::uint8_t, 3>, 6> arrangementsOfThree = {
    {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};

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

// Whether each step ends with a compiler barrier. Kept always, but in the bench's proof that
// the stores are real: without it the compiler sees that each step's stores are overwritten by
// the next step's before anything reads them, and deletes them.
enum class Barrier { kept, dropped };

// Keeps every store before it and every load after it.
template <Barrier barrier> [[gnu::always_inline]] inline void keepStores() noexcept {
    if constexpr (barrier == Barrier::kept)
        asm volatile("" ::: "memory");
}

// The five values behind the sixth from the end, ascending, and the sixth: what a block
// arranges, held in registers from block to block.
struct BlockValues {
    std::uint32_t s0, s1, s2, s3, s4;
    std::uint32_t sixth;

    template <std::size_t i> std::uint32_t get() const noexcept {
        if constexpr (i == 0)
            return s0;
        else if constexpr (i == 1)
            return s1;
        else if constexpr (i == 2)
            return s2;
        else if constexpr (i == 3)
            return s3;
        else
            return s4;
    }
};

// The values of a permutation whose last five descend (a block's last step).
inline BlockValues valuesOfDescending(const std::uint32_t* end) noexcept {
    return {end[-1], end[-2], end[-3], end[-4], end[-5], end[-6]};
}

// The values of a permutation whose last five ascend (a block's first step).
inline BlockValues valuesOfAscending(const std::uint32_t* end) noexcept {
    return {end[-5], end[-4], end[-3], end[-2], end[-1], end[-6]};
}

// The index of the k-th of `count` sorted values once the one at `skip` is left out.
constexpr std::size_t without(std::size_t k, std::size_t skip) {
    return k + (k >= skip ? 1 : 0);
}

// Step `step` of a block (1..119): its place, lead = step / 24 in the fifth position from the
// end, fourth = the step's value in the fourth position among the other four, and the
// arrangement of the remaining three behind it.
template <std::size_t step> struct StepPlace {
    static constexpr std::size_t lead = step / 24;
    static constexpr std::size_t group = step % 24 / 6;
    static constexpr std::size_t arrangement = step % 6;
    // Indices into the five sorted values.
    static constexpr std::size_t fourth = without(group, lead);
    static constexpr std::size_t threeIndex(std::size_t k) {
        const std::size_t amongFour = without(k, group);
        return without(amongFour, lead);
    }
    static constexpr std::size_t last(std::size_t position) {
        return threeIndex(arrangementsOfThree[arrangement][position]);
    }
    // Whether the value at position 0..2 of the last three changes at this step.
    static constexpr bool changes(std::size_t position) {
        return arrangement == 0 || arrangementsOfThree[arrangement][position] !=
                                       arrangementsOfThree[arrangement - 1][position];
    }
};

// One 64-bit value that a single store lays down as the value `low` at the lower address and
// `high` above it.
inline std::uint64_t pairInMemoryOrder(std::uint32_t low, std::uint32_t high) noexcept {
    if constexpr (std::endian::native == std::endian::little)
        return std::uint64_t{low} | std::uint64_t{high} << 32;
    else
        return std::uint64_t{high} | std::uint64_t{low} << 32;
}

// Step `step` of a block: the counter's lowest block (end[0]) becomes `count`, the last values
// the step's arrangement. The scalar form stores the 4th and 5th from the end when they
// change, the 3rd and 2nd when they change, and the last with the counter's block as one 64-bit
// store.
template <std::size_t step, Barrier barrier, class AfterStep>
[[gnu::always_inline]] inline void scalarStep(std::uint32_t* end, const BlockValues& v,
                                              bignum::Block count, AfterStep& afterStep) {
    using Place = StepPlace<step>;
    if constexpr (Place::group == 0 && Place::arrangement == 0)
        end[-5] = v.get<Place::lead>();
    if constexpr (Place::arrangement == 0)
        end[-4] = v.get<Place::fourth>();
    if constexpr (Place::changes(0))
        end[-3] = v.get<Place::last(0)>();
    if constexpr (Place::changes(1))
        end[-2] = v.get<Place::last(1)>();
    const std::uint64_t lastAndCount = pairInMemoryOrder(v.get<Place::last(2)>(), count);
    std::memcpy(end - 1, &lastAndCount, sizeof lastAndCount);
    keepStores<barrier>();
    afterStep();
}

template <Barrier barrier, class AfterStep, std::size_t... step>
[[gnu::always_inline]] inline void scalarSteps(std::uint32_t* end, const BlockValues& v,
                                               bignum::Block base, AfterStep& afterStep,
                                               std::index_sequence<step...>) {
    (scalarStep<step + 1, barrier>(end, v, base + static_cast<bignum::Block>(step + 1), afterStep),
     ...);
}

#if QUORVEX_SSE2_WALK
// The SSE2 form: within a group of 6 steps the last three values and the counter are one
// vector, [three sorted, count at the group's first step]; each step stores it shuffled into
// the step's arrangement, its counter lane plus the step's place in the group.
template <std::size_t a0, std::size_t a1, std::size_t a2>
inline constexpr int shuffleOrder = static_cast<int>(a0 | a1 << 2 | a2 << 4 | 3u << 6);

// The group's vector: the four (in lanes 0..3 of `four`) without the group's fourth value, and
// `count` in lane 3.
template <std::size_t group>
[[gnu::always_inline]] inline __m128i groupVector(__m128i four, __m128i countLane) {
    constexpr int order = shuffleOrder<without(0, group), without(1, group), without(2, group)>;
    const __m128i three =
        _mm_and_si128(_mm_shuffle_epi32(four, order), _mm_setr_epi32(-1, -1, -1, 0));
    return _mm_or_si128(three, countLane);
}

template <std::size_t step, Barrier barrier, class AfterStep>
[[gnu::always_inline]] inline void sse2Step(std::uint32_t* end, const BlockValues& v, __m128i group,
                                            AfterStep& afterStep) {
    using Place = StepPlace<step>;
    if constexpr (Place::group == 0 && Place::arrangement == 0)
        end[-5] = v.get<Place::lead>();
    if constexpr (Place::arrangement == 0)
        end[-4] = v.get<Place::fourth>();
    constexpr auto& a = arrangementsOfThree[Place::arrangement];
    __m128i stored = group;
    if constexpr (Place::arrangement != 0)
        stored = _mm_add_epi32(_mm_shuffle_epi32(group, (shuffleOrder<a[0], a[1], a[2]>)),
                               _mm_setr_epi32(0, 0, 0, static_cast<int>(Place::arrangement)));
    _mm_store_si128(reinterpret_cast<__m128i*>(end - 3), stored);
    keepStores<barrier>();
    afterStep();
}

// The 6 steps of group `group` of sub-block `lead` (from the second step for the block's first
// group, whose first step is the block's).
template <std::size_t lead, std::size_t group, Barrier barrier, class AfterStep, std::size_t... k>
[[gnu::always_inline]] inline void sse2Group(std::uint32_t* end, const BlockValues& v, __m128i four,
                                             __m128i countBase, AfterStep& afterStep,
                                             std::index_sequence<k...>) {
    constexpr std::size_t first = lead * 24 + group * 6;
    const __m128i countLane =
        _mm_add_epi32(countBase, _mm_setr_epi32(0, 0, 0, static_cast<int>(first)));
    const __m128i vector = groupVector<group>(four, countLane);
    (sse2Step<first + k + (first == 0 ? 1 : 0), barrier>(end, v, vector, afterStep), ...);
}

template <std::size_t lead, Barrier barrier, class AfterStep>
[[gnu::always_inline]] inline void sse2SubBlock(std::uint32_t* end, const BlockValues& v,
                                                __m128i countBase, AfterStep& afterStep) {
    const __m128i four = _mm_setr_epi32(
        static_cast<int>(v.get<without(0, lead)>()), static_cast<int>(v.get<without(1, lead)>()),
        static_cast<int>(v.get<without(2, lead)>()), static_cast<int>(v.get<without(3, lead)>()));
    using First = std::make_index_sequence<lead == 0 ? 5 : 6>;
    sse2Group<lead, 0, barrier>(end, v, four, countBase, afterStep, First{});
    sse2Group<lead, 1, barrier>(end, v, four, countBase, afterStep, std::make_index_sequence<6>{});
    sse2Group<lead, 2, barrier>(end, v, four, countBase, afterStep, std::make_index_sequence<6>{});
    sse2Group<lead, 3, barrier>(end, v, four, countBase, afterStep, std::make_index_sequence<6>{});
}
#endif

// The block's first step without branches, where the sixth from the end is below some of the
// five behind it: the sixth becomes the smallest of them above it, which in turn takes its place
// among the five, still ascending. Values are distinct.
[[gnu::always_inline]] inline BlockValues nextBlockValues(const BlockValues& v) noexcept {
    const std::uint32_t x = v.sixth;
    std::uint32_t next = v.s4;
    next = v.s3 > x ? v.s3 : next;
    next = v.s2 > x ? v.s2 : next;
    next = v.s1 > x ? v.s1 : next;
    next = v.s0 > x ? v.s0 : next;
    return {v.s0 == next ? x : v.s0, v.s1 == next ? x : v.s1, v.s2 == next ? x : v.s2,
            v.s3 == next ? x : v.s3, v.s4 == next ? x : v.s4, next};
}

// One block of 120 steps from the permutation whose last five values descend (index 119 modulo
// 120) to the next such one; `values` holds that permutation's (valuesOfDescending) and comes
// back with the new one's. The counter's lowest block, end[0], goes from base - 1 to base + 119
// and must not wrap on the way. afterStep() runs after every step. Returns false, after the
// first step, only where the successor wraps round (from the greatest arrangement), which a
// walk that stays below n! never meets. Needs at least six values and the layout above.
template <WalkForm form, Barrier barrier = Barrier::kept, class AfterStep>
[[gnu::always_inline]] inline bool walkBlock(std::uint32_t* begin, std::uint32_t* end,
                                             BlockValues& values, bignum::Block base,
                                             AfterStep& afterStep) {
    if (!(values.sixth < values.s4)) [[unlikely]] {
        // The sixth is above the five: the general successor, which changes more.
        end[0] = base;
        if (!nextPermutationByScan(begin, end))
            return false;
        keepStores<barrier>();
        values = valuesOfAscending(end);
    } else {
        values = nextBlockValues(values);
        end[-6] = values.sixth;
        end[-5] = values.s0;
        end[-4] = values.s1;
#if QUORVEX_SSE2_WALK
        if constexpr (form == WalkForm::sse2) {
            _mm_store_si128(reinterpret_cast<__m128i*>(end - 3),
                            _mm_setr_epi32(static_cast<int>(values.s2), static_cast<int>(values.s3),
                                           static_cast<int>(values.s4), static_cast<int>(base)));
        }
#endif
        if constexpr (form == WalkForm::scalar) {
            end[-3] = values.s2;
            end[-2] = values.s3;
            const std::uint64_t lastAndCount = pairInMemoryOrder(values.s4, base);
            std::memcpy(end - 1, &lastAndCount, sizeof lastAndCount);
        }
        keepStores<barrier>();
    }
    afterStep();
    const BlockValues v = values;
#if QUORVEX_SSE2_WALK
    if constexpr (form == WalkForm::sse2) {
        const __m128i countBase = _mm_setr_epi32(0, 0, 0, static_cast<int>(base));
        sse2SubBlock<0, barrier>(end, v, countBase, afterStep);
        sse2SubBlock<1, barrier>(end, v, countBase, afterStep);
        sse2SubBlock<2, barrier>(end, v, countBase, afterStep);
        sse2SubBlock<3, barrier>(end, v, countBase, afterStep);
        sse2SubBlock<4, barrier>(end, v, countBase, afterStep);
    }
#endif
    if constexpr (form == WalkForm::scalar)
        scalarSteps<barrier>(end, v, base, afterStep, std::make_index_sequence<blockSteps - 1>{});
    return true;
}

} // namespace blockwalk
