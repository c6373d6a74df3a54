#include "engine/Factorial.h"

#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

using bignum::Block;
using bignum::BigUnsigned;
using bignum::BigInteger;

namespace {

TEST(Factorial, KnownValuesAcrossBlockBoundaries) {
    struct Row {
        std::uint32_t n;
        std::initializer_list<Block> blocks; // least significant first
    };
    const Row rows[] = {
        {0, {1}},
        {1, {1}},
        {2, {2}},
        {12, {479001600}},                   // the largest in one block
        {13, {0x7328CC00, 0x1}},             // 6,227,020,800
        {20, {0x82B40000, 0x21C3677C}},      // 2,432,902,008,176,640,000
        {21, {0xB8C40000, 0xC5077D36, 0x2}}, // 51,090,942,171,709,440,000
    };
    for (const Row& row : rows) {
        BigInteger result;
        factorial(result, row.n);
        EXPECT_EQ(result, BigInteger(BigUnsigned::fromBlocks(row.blocks), BigInteger::positive))
            << row.n << "!";
    }
}

// Independent reference: GMP's factorial, for every n up to a few hundred blocks' worth.
TEST(Factorial, MatchesGmpUpTo400) {
    Mpz expected;
    BigInteger result;
    for (std::uint32_t n = 0; n <= 400; ++n) {
        mpz_fac_ui(expected.get(), n);
        factorial(result, n); // also reuses the previous, larger or smaller, value's storage
        ASSERT_EQ(result, bigFromMpz(expected.get())) << n << "!";
        ASSERT_EQ(result.sign(), BigInteger::positive);
    }
}

TEST(Factorial, OverwritesWhateverTheResultHeld) {
    const BigInteger stale[] = {
        BigInteger(BigUnsigned::fromBlocks({5, 6, 7, 8, 9}), BigInteger::negative),
        BigInteger(0u),
        BigInteger(),
    };
    for (const BigInteger& before : stale) {
        for (const std::uint32_t n : {0u, 1u, 3u, 13u, 30u}) {
            BigInteger result = before;
            factorial(result, n);
            BigInteger fresh;
            factorial(fresh, n);
            EXPECT_EQ(result, fresh) << n << "!";
        }
    }
}

} // namespace
