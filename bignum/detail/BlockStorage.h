#pragma once

// Allocation of the number classes' block arrays.

#include "bignum/BigUnsigned.h"

#include <new>

namespace bignum::detail {

using Index = BigUnsigned::Index;

// Arrays of 2^30 blocks or more would need a byte count beyond 32 bits: always refused.
inline constexpr Index maxBlocks = Index{1} << 30;

// Allocates exactly n blocks (n > 0), or throws std::bad_alloc.
inline Block* allocateBlocks(Index n) {
    if (n >= maxBlocks) {
        throw std::bad_alloc();
    }
    return new Block[n];
}

} // namespace bignum::detail
