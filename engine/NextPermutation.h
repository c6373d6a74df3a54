#pragma once

#include <cstdint>

// nextPermutation's textbook steps, for any length: the path it takes when the rightmost ascent
// lies left of the last three values or there are fewer than three. Out of line so that the
// common case stays small in the walk's loop.
bool nextPermutationByScan(std::uint32_t* begin, std::uint32_t* end) noexcept;

// Rearranges [begin, end) into the next greater arrangement in lexicographic order and returns
// true. From the greatest arrangement (never increasing) it goes round to the smallest one
// (ascending) and returns false; fewer than two values stay as they are, with false. Values may
// repeat. Inline because it is the benchmark's measured step.
inline bool nextPermutation(std::uint32_t* begin, std::uint32_t* end) noexcept {
    // In five steps of six (over distinct values) the rightmost ascent lies within the last
    // three values, and the successor only rearranges those three: read once, written once,
    // without the scans. Their cases recur in a short fixed pattern along a walk, which branch
    // prediction follows well; mask arithmetic instead of branches measured far slower.
    if (end - begin >= 3) [[likely]] {
        const std::uint32_t x = end[-3], y = end[-2], z = end[-1];
        const bool lastPairAscends = y < z;
        if (lastPairAscends | (x < y)) [[likely]] {
            // y < z: swap the last pair: x z y. Otherwise the ascent is x < y >= z, and x is
            // swapped with the rightmost of y, z above it, the last pair then reversed:
            // z x y when x < z, else y z x.
            const bool xBelowZ = x < z;
            end[-3] = lastPairAscends ? x : (xBelowZ ? z : y);
            end[-2] = (!lastPairAscends & xBelowZ) ? x : z;
            end[-1] = (lastPairAscends | xBelowZ) ? y : x;
            return true;
        }
    }
    return nextPermutationByScan(begin, end);
}
