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
// length (2^k or 3 2^k), so the two trade places over a range: products 700: Toom-3 160,
// transform 143; 800: 182 / 229; 1000: 259 / 237; 1200: 352 / 293; 1400: 446 / 473;
// 1600: 531 / 481; 2000: 758 / 508. From 1000 on the transform loses only near 1400 (by 6 %).
inline constexpr std::size_t transformThreshold = 1000;
// Squares: 1000: 185 / 175, 1200: 249 / 220, 1400: 305 / 344, 1600: 376 / 352, 1800: 452 / 360.
inline constexpr std::size_t transformSquareThreshold = 1500;

} // namespace bignum::detail
