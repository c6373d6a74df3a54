#pragma once

#include "bignum/BigInteger.h"
#include "bignum/Cancellation.h"

#include <cstdint>
#include <list>
#include <optional>
#include <vector>

// Makes permutation the arrangement of 0..n-1 whose lexicographic index is `index` (0 is the
// ascending one, n!-1 the descending one) and returns true. Returns false when there is none
// (n = 0, or index >= n!); permutation is then empty and remaining holds 0..n-1.
// remaining is working storage: whatever it and permutation held before does not matter, and
// after a successful call remaining is empty. The index is taken by value and not changed.
bool unrankPermutation(std::list<std::uint32_t>& remaining, std::uint32_t n,
                       std::vector<std::uint32_t>& permutation, bignum::BigInteger index);

// The same, abandoned soon after stop asks it to (read between its multiplications and inside
// the factorials it forms): nullopt then, with permutation and remaining holding no meaningful
// arrangement. Otherwise what the plain form returns.
std::optional<bool> unrankPermutationUnlessStopped(std::list<std::uint32_t>& remaining,
                                                   std::uint32_t n,
                                                   std::vector<std::uint32_t>& permutation,
                                                   bignum::BigInteger index,
                                                   bignum::Cancellation stop);

// Refills the pool with 0..n-1 in ascending order and empties permutation (keeping its storage).
void fillRemaining(std::list<std::uint32_t>& remaining, std::uint32_t n,
                   std::vector<std::uint32_t>& permutation);

// Takes the element at the 0-based position from the front of the pool into value and removes
// it. False, with the pool and value untouched, when there is no such position.
bool takeRemaining(std::list<std::uint32_t>& remaining, std::uint32_t position,
                   std::uint32_t& value);
