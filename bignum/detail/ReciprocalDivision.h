#pragma once

// Long division of large numbers through a reciprocal of the divisor, so that its cost follows
// that of multiplyLimbs instead of growing with the product of the operand lengths.
//
// For a divisor d of n limbs with its top bit set, the reciprocal is the n-limb X with
// B^n + X = floor((B^2n - 1) / d), B = 2^64: the multi-limb form of LimbDivisor's reciprocal.
// Short divisors get it exactly from one Knuth division; longer ones by Newton's iteration from
// the reciprocal of d's top half, which leaves it a few units off (reciprocalErrorUnits). The
// division corrects its quotient estimates either way, so making it exact would cost a full
// product for nothing.
//
// Scratch: the functions taking a `scratch` pointer use the caller's array (the sizes below), so
// that a caller making many divisions by one divisor allocates once. Only multiplyLimbs
// allocates on its own; a `piece` limit bounds that.

#include "bignum/detail/LimbArithmetic.h"

#include <cstddef>

namespace bignum::detail {

// Divisors of at least this many limbs, with a quotient of at least as many, are divided through
// their reciprocal; below, the recursive division is faster. Measured with KernelBench's 2n / n
// division against mpn_tdiv_qr (the reciprocal included), our time over GMP's with the
// recursive division / with the reciprocal: 3,000 limbs 2.45 / 3.25, 5,000 2.38 / 2.56, 7,000
// 2.75 / 2.68, 10,000 2.57 / 2.35. Again with each chunk's remainder from a cyclic product: 3,000
// 2.47 / 2.91, 5,000 2.37 / 2.27 to 2.76. Again with the Newton step's residual from a cyclic
// product too: 3,000 2.35-2.38 / 2.80-2.82, 4,000 2.38-2.53 / 2.23-2.29, 5,000 2.37-2.41 /
// 2.02-2.04. Again once the transform ran from 500 limbs and a third faster, from 4,000 / 3,000 /
// 2,000 / 1,500 (two runs each): 2,000 limbs 1.79-1.84 / 1.79-1.83 / 1.71-1.72 / 1.71-1.73,
// 2,500 1.72-1.80 / 1.72-1.80 / 1.58 / 1.58-1.64, 3,000 2.15-2.28 / 2.06-2.08 / 2.05-2.08 /
// 2.05, 4,000 1.55-1.61 / 1.54-1.57 / 1.58-1.61 / 1.61-1.64.
inline constexpr std::size_t reciprocalDivisionLimbs = 2000;

// Below the reciprocal's crossover, divisors and quotients of at least this many limbs are
// divided recursively (half the quotient at a time, corrected by products), shorter ones by
// Knuth's algorithm D. With Knuth's algorithm up to 600 limbs, KernelBench's 2n / n division
// took 2.17, 3.18 and 4.08 times GMP's time at 100, 300 and 500 limbs; recursively from 60,
// 1.76, 1.75 and 1.88. Recursively from 30 / 60 / 100: 40 limbs 1.51 / 1.62 / 1.62, 50 limbs
// 1.58 / 1.79 / 1.78, 150 limbs 1.66 / 1.73 / 1.97; the text of 520 limbs (3249!) 1.58 / 1.66 /
// 1.77 times mpn_get_str.
inline constexpr std::size_t recursiveDivisionLimbs = 30;

// Reciprocals of at most this many limbs come from one Knuth division.
inline constexpr std::size_t reciprocalBaseLimbs = 40;

// Callers that bound their working memory may form the products of very long operands piece by
// piece, no piece beyond `piece` limbs a side: multiplyLimbs' transform needs scratch space of
// about 4 limbs per product limb. Pieces of a fixed size cost time that grows with the square of
// the operands, so the default is whole products.
inline constexpr std::size_t wholeProducts = ~std::size_t{0};

// How far the reciprocal of a divisor beyond reciprocalBaseLimbs may be off the exact value.
inline constexpr Limb reciprocalErrorUnits = 4;

// The Newton step's residual from a cyclic product: e[0..n] := |B^top - d V| from d V modulo
// B^L - 1 (L = limbs from cyclicShape(n, vn, ...), n + 2 <= L < 2 top), for a difference within
// (-B^(n+1), B^(n+1)); returns whether d V is the larger. R = d V - B^top modulo B^L - 1 then has
// its limbs from n + 1 on all zeros where d V >= B^top, and all ones otherwise
// (R = B^L - 1 - |e|). e has room for L limbs.
bool cyclicResidual(Limb* e, const Limb* d, std::size_t n, const Limb* v, std::size_t vn,
                    std::size_t top, std::size_t limbs, Cancellation cancel = {});

std::size_t reciprocalScratchLimbs(std::size_t n, std::size_t piece = wholeProducts) noexcept;

// inv[0..n-1] := floor((B^2n - 1) / d) - B^n for d[0..n-1] with its top bit set, n >= 1; for
// n > reciprocalBaseLimbs within reciprocalErrorUnits of it (and within [0, B^n - 1]).
void reciprocalLimbs(Limb* inv, const Limb* d, std::size_t n, Limb* scratch,
                     std::size_t piece = wholeProducts, Cancellation cancel = {});

std::size_t reciprocalDivisionScratchLimbs(std::size_t n,
                                           std::size_t piece = wholeProducts) noexcept;

// A reciprocal longer than its divisor: inv[0..m-1] := the reciprocal of d B^(m-n), m >= n,
// which the division below takes to form quotients m limbs at a time. A division whose quotient
// is longer than its divisor then needs fewer, larger products: the text conversion divides by
// powers whose quotients are about 1.4 times their significant limbs.
std::size_t extendedReciprocalScratchLimbs(std::size_t m, std::size_t n,
                                           std::size_t piece = wholeProducts) noexcept;
void extendedReciprocalLimbs(Limb* inv, std::size_t m, const Limb* d, std::size_t n, Limb* scratch,
                             std::size_t piece = wholeProducts, Cancellation cancel = {});

// The contract of divideLimbsNormalised, with inv the reciprocal of d: u has ulen >= n limbs,
// d has n limbs with its top bit set, u's top n limbs are below d. Afterwards u[0..n-1] is the
// remainder and u[n..ulen-1] the quotient. The quotient is formed n limbs at a time from the
// top, each chunk with two products. Both functions pass `cancel` to their products.
void divideLimbsByReciprocal(Limb* u, std::size_t ulen, const Limb* d, std::size_t n,
                             const Limb* inv, Limb* scratch, std::size_t piece = wholeProducts,
                             Cancellation cancel = {});

// The same with inv[0..m-1] from extendedReciprocalLimbs: the quotient m limbs at a time.
// Scratch: reciprocalDivisionScratchLimbs(m, piece).
void divideLimbsByReciprocal(Limb* u, std::size_t ulen, const Limb* d, std::size_t n,
                             const Limb* inv, std::size_t m, Limb* scratch,
                             std::size_t piece = wholeProducts, Cancellation cancel = {});

// The contract of divideLimbsNormalised for any sizes (n >= 2): Knuth's algorithm D for short
// divisors or short quotients, the reciprocal otherwise. A quotient shorter than the divisor
// is estimated from the divisor's top limbs only and then corrected. Allocates its scratch once.
void divideLimbsLong(Limb* u, std::size_t ulen, const Limb* d, std::size_t n);

} // namespace bignum::detail
