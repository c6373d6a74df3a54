#pragma once

// Small helpers to state expected block contents in tests, least significant block first.

#include "bignum/BigUnsigned.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

inline std::vector<bignum::Block> blocksOf(const bignum::BigUnsigned& x) {
    return std::vector<bignum::Block>(x.blocks(), x.blocks() + x.length());
}

inline bignum::BigUnsigned number(std::initializer_list<bignum::Block> blocks) {
    return bignum::BigUnsigned::fromBlocks(blocks);
}

// A number with the given value and a larger array than it needs.
inline bignum::BigUnsigned withCapacity(std::initializer_list<bignum::Block> blocks, bignum::BigUnsigned::Index capacity) {
    bignum::BigUnsigned x;
    x.ensureCapacity(capacity);
    x = number(blocks);
    return x;
}

constexpr bignum::Block maxBlock = 0xFFFFFFFFu;

#define EXPECT_BLOCKS(x, ...) EXPECT_EQ(blocksOf(x), (std::vector<bignum::Block>{__VA_ARGS__}))
