#include "engine/Factorial.h"

#include "TestNumbers.h"

#include "bignum/tests/CancellationReadings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <thread>

using bignum::BigInteger;
using bignum::BigUnsigned;
using bignum::Block;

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

// Past the one-word odd parts (20), past a single leaf of packed prime powers (a swing of
// about 1,000 bits), through deeper product trees and more squaring levels, from 32,768 on two
// levels at a time, and at 200,000 a last square formed from its halves and a last product
// multiplied in pieces.
TEST(Factorial, MatchesGmpAcrossLeafAndTreeBoundaries) {
    Mpz expected;
    BigInteger result;
    for (const std::uint32_t n : {401u,  511u,  512u,  513u,   1000u,  1023u,  1024u,  1025u,
                                  1100u, 2047u, 2048u, 2049u,  3248u,  3249u,  4095u,  4096u,
                                  4097u, 8191u, 8192u, 12345u, 20011u, 32767u, 32768u, 200000u}) {
        mpz_fac_ui(expected.get(), n);
        factorial(result, n);
        ASSERT_EQ(result, bigFromMpz(expected.get())) << n << "!";
    }
}

TEST(Factorial, ResultArrayIsReusedOrExactlyTheLength) {
    BigInteger result;
    factorial(result, 3000);
    EXPECT_EQ(result.magnitude().capacity(), result.magnitude().length());
    const BigUnsigned::Index large = result.magnitude().capacity();
    factorial(result, 100);
    EXPECT_EQ(result.magnitude().capacity(), large);
}

TEST(Factorial, CancelledBeforehandReturnsFalseAtOnce) {
    const std::atomic<bool> cancel{true};
    for (const std::uint32_t n : {0u, 5u, 1'000'000u}) {
        BigInteger result;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(factorial(result, n, cancel)) << n << "!";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << n << "!";
    }
}

// A flag set from another thread while 1,000,000! is halfway (by its readings of the flag): the
// computation must notice it between two partial products or inside a transform and give up.
TEST(Factorial, CancelledWhileComputingReturnsFalse) {
    bignum::test_support::CancellationReadings readings;
    BigInteger result;
    ASSERT_TRUE(factorial(result, 1'000'000, readings.cancellation()));
    const std::uint64_t total = readings.readings();
    ASSERT_GT(total, 4u);
    readings.restart(total / 2);
    std::thread canceller([&] {
        if (readings.waitForReading())
            readings.cancel = true;
    });
    const bool finished = factorial(result, 1'000'000, readings.cancellation());
    readings.finish();
    canceller.join();
    EXPECT_TRUE(readings.reached.load());
    EXPECT_FALSE(finished);
}

TEST(Factorial, UncancelledGivesTheSameValueAsThePlainCall) {
    const std::atomic<bool> cancel{false};
    for (const std::uint32_t n : {0u, 21u, 5000u}) {
        BigInteger cancellable;
        BigInteger plain;
        EXPECT_TRUE(factorial(cancellable, n, cancel));
        factorial(plain, n);
        EXPECT_EQ(cancellable, plain) << n << "!";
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
