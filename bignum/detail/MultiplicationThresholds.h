#pragma once

// Crossovers of multiplyLimbs and squareLimbs, in limbs of the shorter operand, each measured
// with a sweep of balanced sizes (x86-64, g++ 12, -O2). The tests multiply just below, at and
// above each one. Times in microseconds for one n-limb product or square.

#include <cstddef>

namespace bignum::detail {

// Schoolbook below, Karatsuba from here. Schoolbook 32: 1.1, 40: 1.7, 48: 2.4; Karatsuba over
// three schoolbook halves costs about 3 x half + 0.3, equal near 40.
inline constexpr std::size_t karatsubaThreshold = 40;
// The schoolbook square forms each cross product once (about half a product), so Karatsuba
// pays later: square 64: 2.4, 80: 3.7, three half squares plus overhead equal near 72.
inline constexpr std::size_t karatsubaSquareThreshold = 72;
// Karatsuba below, Toom-3 from here: the two were within 2 % from 150 to 400 limbs (at 600:
// 120 against 131), so the middle of that plateau.
inline constexpr std::size_t toom3Threshold = 250;
inline constexpr std::size_t toom3SquareThreshold = 300;
// Toom-3 below, the three-prime transform from here. The transform's cost steps with its
// length (2^k or 3 2^k), so the two trade places over a range: products 1400: Toom-3 459,
// transform 448; 1600: 540 / 567; 1800: 640 / 571; 2200: 907 / 938; 2500: 1164 / 960.
inline constexpr std::size_t transformThreshold = 1800;
// Squares: 1800: 454 / 444, 2200: 628 / 695, 2500: 772 / 696.
inline constexpr std::size_t transformSquareThreshold = 2400;

} // namespace bignum::detail
