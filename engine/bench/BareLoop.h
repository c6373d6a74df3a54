#pragma once

// The loop a user would write instead of a range worker: std::next_permutation on a
// std::vector<std::uint32_t> with a std::uint64_t counter, in the worker's shape (increment,
// compare with the end, step). The same source is compiled at -O2 and at -O3, because GCC 12
// makes it slower at -O3; a comparison is only fair against the faster of the two.

#include <cstdint>

struct BareLoop {
    const char* name;
    // Walks [first, last) of the permutations of 0..n-1 and returns a value that depends on
    // every step, so that none can be left out.
    std::uint32_t (*walk)(std::uint32_t n, std::uint64_t first, std::uint64_t last);
};

extern const BareLoop bareLoopO2;
extern const BareLoop bareLoopO3;
