// Compiled once per optimisation level, with BARE_LOOP_NAME naming the level's BareLoop.

#include "engine/bench/BareLoop.h"

#include "bignum/BigInteger.h"
#include "engine/Unranking.h"

#include <algorithm>
#include <list>
#include <vector>

namespace {

bignum::BigInteger bigIndex(std::uint64_t index) {
    if (index == 0)
        return bignum::BigInteger(0u);
    return bignum::BigInteger(
        bignum::BigUnsigned::fromBlocks(
            {static_cast<bignum::Block>(index), static_cast<bignum::Block>(index >> 32)}),
        bignum::BigInteger::positive);
}

// std::next_permutation is inlined here at both levels (no call to it in either object), so the
// linker's choice between the two levels' copies of its instantiation never matters.
std::uint32_t walk(std::uint32_t n, std::uint64_t first, std::uint64_t last) {
    std::list<std::uint32_t> pool;
    std::vector<std::uint32_t> permutation;
    unrankPermutation(pool, n, permutation, bigIndex(first));
    std::uint64_t counter = first;
    for (;;) {
        ++counter;
        if (!(counter < last))
            break;
        if (!std::next_permutation(permutation.begin(), permutation.end()))
            break;
    }
    return permutation.empty() ? 0 : permutation.front() ^ permutation.back();
}

} // namespace

extern const BareLoop BARE_LOOP_NAME;
const BareLoop BARE_LOOP_NAME = {BARE_LOOP_LABEL, walk};
