#pragma once

// Crossovers of multiplyLimbs and squareLimbs, in limbs of the shorter operand (x86-64, g++ 12,
// -O3 as in Release builds). Measured with KernelBench's products against GMP's mpn_mul_n and
// mpn_sqr in the same process, three builds side by side: these thresholds, all of them lower
// and all of them higher (below: our time over GMP's, median of 30 or 15 batches, pinned to one
// core of a loaded machine). The tests multiply just below, at and above each one.

#include "bignum/LimbKernel.h"

#include <cstddef>

namespace bignum::detail {

// The schoolbook square takes its rows in pairs from this many limbs on (below there is no pair
// of rows). In pairs from 3 against from 12: 6 limbs 2.52 against 2.85, 8 2.25 against 2.72,
// 10 2.04 against 2.27, 4 3.73 against 3.87.
inline constexpr std::size_t twoRowSquareLimbs = 4;
// Schoolbook below, Karatsuba from here. With Karatsuba from 32 instead of 40: 32 limbs 1.71
// against 1.99, 64 (halves of 32) 1.72 against 2.11; at 24 all builds 1.57 (schoolbook).
inline constexpr std::size_t karatsubaThreshold = 32;
// The schoolbook square forms each cross product once (about half a product), so Karatsuba
// pays later: from 56 instead of 72, 56 limbs 1.86 against 2.09, 112 (halves of 56) 1.91
// against 2.13; from 88 it was slower at 72 and 80 (2.34, 2.43 against 2.03, 2.07). Again with
// the square's rows in pairs, from 56 against from 88: 72 limbs 1.69 against 1.83, 80 1.71
// against 1.90.
inline constexpr std::size_t karatsubaSquareThreshold = 56;
// Karatsuba below, Toom-3 from here: from 150 instead of 250, 150 limbs 1.69 against 1.92,
// 400 1.96 against 2.22, and at most 4 % slower anywhere in 150-600; from 350 up to 16 %
// slower. Squares from 200 instead of 300: 250 limbs 2.17 against 2.44, 400 2.12 against 2.42.
inline constexpr std::size_t toom3Threshold = 150;
inline constexpr std::size_t toom3SquareThreshold = 200;
// Toom-3 below, the three-prime transform from transformThreshold (in bignum/LimbKernel.h, where
// the engine reads it too). Squares from 1,000 as before: from 500 instead, the transform lost
// at 500 and 800 (2.15, 2.27 against 1.91, 2.06), tied at 600 and won at 700 and 900 (1.74, 2.04
// against 2.05, 2.20); from 1,500 it lost at 1,000-1,400 (2.19-2.57 against 1.67-2.22).
inline constexpr std::size_t transformSquareThreshold = 1000;

} // namespace bignum::detail
