#pragma once

// Multiplication of large limb arrays by number-theoretic transforms modulo three primes below
// 2^62, recombined with the Chinese remainder theorem. Internal to the kernel's multiplyLimbs.

#include "bignum/detail/LimbArithmetic.h"

namespace bignum::detail {

// The transform length for na by nb limbs: transformLength, in bignum/LimbKernel.h.

// r[0..na+nb-1] := a * b for na, nb > 0; a == b with na == nb squares (one forward transform
// per prime). r must not overlap a or b. Allocates its working space once (std::bad_alloc).
// Reads `cancel` before each prime's transforms and before the recombination.
void multiplyByTransform(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                         Cancellation cancel = {});

// A product modulo B^L - 1 (B = 2^64): the cyclic convolution of length n needs no room for the
// product's upper half, so it takes about half the transform of the whole product when L is
// near the longer operand. L is c n / 64 for a coefficient width c, so not every L can be had:
// `limbs` is the least L of the shortest length n that is at least the asked-for size and both
// operands' lengths.
struct CyclicShape {
    std::size_t limbs;
    std::size_t length; // the transform's length, as transformLength gives it for whole products
};
CyclicShape cyclicShape(std::size_t na, std::size_t nb, std::size_t atLeast) noexcept;

// r[0..limbs-1] := a * b modulo B^limbs - 1, in [0, B^limbs - 1), for na, nb > 0 and `limbs`
// from cyclicShape(na, nb, ...). r must not overlap a or b. Allocates its working space once
// (std::bad_alloc, r untouched); reads `cancel` like multiplyByTransform.
void multiplyCyclic(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                    std::size_t limbs, Cancellation cancel = {});

} // namespace bignum::detail
