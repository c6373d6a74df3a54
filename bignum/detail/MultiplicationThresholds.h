#pragma once

// Crossovers of multiplyLimbs and squareLimbs, in limbs of the shorter operand. Each was
// measured on this project's build machine (x86-64, g++ 12, Release) with a sweep of sizes
// around it; the tests multiply just below, at and above each one.

#include <cstddef>

namespace bignum::detail {

// Schoolbook below, Karatsuba from here.
inline constexpr std::size_t karatsubaThreshold = 32;
// The schoolbook square forms each cross product once, so Karatsuba pays later.
inline constexpr std::size_t karatsubaSquareThreshold = 48;
// Karatsuba below, Toom-3 from here.
inline constexpr std::size_t toom3Threshold = 120;
inline constexpr std::size_t toom3SquareThreshold = 140;
// Toom-3 (or pieces of it) below, the three-prime transform from here.
inline constexpr std::size_t transformThreshold = 2000;

} // namespace bignum::detail
