#pragma once

// Small helpers to state expected block contents in tests, least significant block first.

#include "bignum/BigUnsigned.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

inline std::vector<Block> blocksOf(const BigUnsigned& x) {
    return std::vector<Block>(x.blocks(), x.blocks() + x.length());
}

inline BigUnsigned number(std::initializer_list<Block> blocks) {
    return BigUnsigned::fromBlocks(blocks);
}

// A number with the given value and a larger array than it needs.
inline BigUnsigned withCapacity(std::initializer_list<Block> blocks, BigUnsigned::Index capacity) {
    BigUnsigned x;
    x.ensureCapacity(capacity);
    x = number(blocks);
    return x;
}

constexpr Block maxBlock = 0xFFFFFFFFu;

#define EXPECT_BLOCKS(x, ...) EXPECT_EQ(blocksOf(x), (std::vector<Block>{__VA_ARGS__}))
