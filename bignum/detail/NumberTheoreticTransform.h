#pragma once

// Multiplication of large limb arrays by number-theoretic transforms modulo three primes below
// 2^62, recombined with the Chinese remainder theorem. Internal to the kernel's multiplyLimbs.

#include "bignum/detail/LimbArithmetic.h"

namespace bignum::detail {

// r[0..na+nb-1] := a * b for na, nb > 0; a == b with na == nb squares (one forward transform
// per prime). r must not overlap a or b. Allocates its working space once (std::bad_alloc).
void multiplyByTransform(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb);

} // namespace bignum::detail
