/*
 * Checks the step from an index to the permutation at that place in ascending order, along with
 * the two pool helpers it is tested beside. The local unrank wrapper gathers the return value, the
 * permutation and the remaining pool into one Outcome, so a single comparison covers everything
 * the call may change. Small sizes are compared with hand-written tables and
 * std::next_permutation, large ones with digits computed by GMP. An index of n! or more is
 * expected to fail with an empty permutation and a full pool.
 */
#include "engine/Unranking.h"

#include "TestNumbers.h"
#include "engine/Factorial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <numeric>
#include <random>
#include <vector>

using bignum::BigInteger;

using Pool = std::list<std::uint32_t>;
using Permutation = std::vector<std::uint32_t>;

namespace {

struct Outcome {
    bool produced;
    Permutation permutation;
    Pool remaining;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// GoogleTest prints a failed comparison with this operator, which it finds because it shares a
// namespace with Outcome.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    out << (outcome.produced ? "true" : "false") << ", permutation [";
    for (const std::uint32_t v : outcome.permutation)
        out << ' ' << v;
    out << " ], pool [";
    for (const std::uint32_t v : outcome.remaining)
        out << ' ' << v;
    return out << " ]";
}

// Starts from stale working storage, which the call must not depend on.
Outcome unrank(std::uint32_t n, const BigInteger& index) {
    // A 9, 42 or 7 left in a result would show that the call did not reset what it was given.
    Outcome outcome{false, {9, 9, 9, 9, 9}, {42, 7}};
    outcome.produced = unrankPermutation(outcome.remaining, n, outcome.permutation, index);
    return outcome;
}

// The pool expected after an index that is too large: nothing was taken, so 0 to n - 1 are still
// there in order.
Pool ascendingPool(std::uint32_t n) {
    Pool pool;
    for (std::uint32_t v = 0; v < n; ++v)
        pool.push_back(v);
    return pool;
}

// The index splits into digits over 2! and 1!, and each digit is a position in the shrinking pool.
// Index 3 = 1 x 2! + 1 x 1! takes position 1 of {0, 1, 2}, then position 1 of {0, 2}, then the 0
// that is left.
TEST(UnrankPermutation, EveryIndexOfThreeAndTheFirstOnePast) {
    struct Row {
        std::uint64_t index;
        Outcome expected;
    };
    const Row rows[] = {
        {0, {true, {0, 1, 2}, {}}},  // ascending
        {1, {true, {0, 2, 1}, {}}},  // the digit search stops on the tie r = 1 x 2!
        {2, {true, {1, 0, 2}, {}}},  // the first digit 1: the middle element first
        {3, {true, {1, 2, 0}, {}}},  // the last digit 1
        {4, {true, {2, 0, 1}, {}}},  // the first digit 2
        {5, {true, {2, 1, 0}, {}}},  // descending
        {6, {false, {}, {0, 1, 2}}}, // no multiple reaches r at any position
    };
    for (const Row& row : rows)
        EXPECT_EQ(unrank(3, bigFrom(row.index)), row.expected) << "index " << row.index;
}

TEST(UnrankPermutation, FourElementsIndexThirteenStopsOnBothLessAndEqual) {
    // 13 = 2 x 3! + 0 x 2! + 1 x 1!. Position 2 gives 2, position 0 of {0, 1, 3} gives 0, position
    // 1 of {1, 3} gives 3, and 1 remains. The last remainder equals its multiple exactly, the
    // earlier ones lie between two.
    EXPECT_EQ(unrank(4, bigFrom(13)), (Outcome{true, {2, 0, 3, 1}, {}}));
}

TEST(UnrankPermutation, ZeroAndOneElements) {
    // Zero elements produce nothing even at index 0, although 0! is 1.
    EXPECT_EQ(unrank(0, bigFrom(0)), (Outcome{false, {}, {}}));
    EXPECT_EQ(unrank(0, bigFrom(1)), (Outcome{false, {}, {}}));
    EXPECT_EQ(unrank(1, bigFrom(0)), (Outcome{true, {0}, {}}));
    EXPECT_EQ(unrank(1, bigFrom(1)), (Outcome{false, {}, {0}}));
}

// Independent reference: std::next_permutation from the ascending arrangement visits the
// permutations in index order. Also checks that n! and beyond produce nothing.
TEST(UnrankPermutation, EveryIndexMatchesStdNextPermutationUpToSeven) {
    for (std::uint32_t n = 1; n <= 7; ++n) {
        Permutation expected(n);
        std::iota(expected.begin(), expected.end(), 0u);
        std::uint64_t index = 0;
        do {
            ASSERT_EQ(unrank(n, bigFrom(index)), (Outcome{true, expected, {}}))
                << "n " << n << ", index " << index;
            ++index;
        } while (std::next_permutation(expected.begin(), expected.end()));
        // The loop counted the arrangements, so index is now n! and the first value past the end.
        for (const std::uint64_t past : {index, index + 1, index * 5})
            EXPECT_EQ(unrank(n, bigFrom(past)), (Outcome{false, {}, ascendingPool(n)}))
                << "n " << n << ", index " << past;
    }
}

// Independent reference for indices of many blocks: the factorial-number-system digits taken
// with GMP's division.
TEST(UnrankPermutation, LargeIndicesMatchGmpFactorialBaseDigits) {
    // A fixed seed makes GMP draw the same indices in each run, so a failure can be repeated.
    const unsigned long seed = 977;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    gmp_randstate_t random;
    gmp_randinit_mt(random);
    gmp_randseed_ui(random, seed);

    // 13! is the first factorial beyond 32 bits and 21! the first beyond 64; 35! needs five 32-bit
    // blocks.
    for (const std::uint32_t n : {13u, 20u, 21u, 35u}) {
        Mpz total;
        mpz_fac_ui(total.get(), n);
        for (int sample = 0; sample < 20; ++sample) {
            Mpz index, rest, digit, f;
            // Draws from 0 to n! - 1, so the index is in range for a permutation.
            mpz_urandomm(index.get(), random, total.get());
            if (sample == 0)
                mpz_sub_ui(index.get(), total.get(), 1); // the descending arrangement

            Outcome expected{true, {}, {}};
            Permutation pool(n);
            std::iota(pool.begin(), pool.end(), 0u);
            mpz_set(rest.get(), index.get());
            // m is the number of elements still in the pool. As rest is below m!, the digit is
            // below m and a valid position.
            for (std::uint32_t m = n; m >= 1; --m) {
                mpz_fac_ui(f.get(), m - 1);
                // The quotient is the digit, and the remainder goes back into rest for the next
                // smaller factorial.
                mpz_fdiv_qr(digit.get(), rest.get(), rest.get(), f.get());
                const auto position = static_cast<std::size_t>(mpz_get_ui(digit.get()));
                expected.permutation.push_back(pool[position]);
                // Erasing in place keeps the rest ascending, which the next position depends on.
                pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(position));
            }
            const BigInteger bigIndex = bigFromMpz(index.get());
            ASSERT_EQ(unrank(n, bigIndex), expected)
                << "n " << n << ", index " << mpz_get_str(nullptr, 10, index.get());
            EXPECT_EQ(bigIndex, bigFromMpz(index.get())) << "the caller's index changed";
        }
    }
    gmp_randclear(random);
}

TEST(TakeRemaining, TakesByPositionFromTheFrontOrLeavesEverythingUntouched) {
    struct Row {
        Pool pool;
        std::uint32_t position;
        bool taken;
        std::uint32_t value; // 99: untouched
        Pool after;
    };
    const Row rows[] = {
        {{0, 1, 2, 3}, 0, true, 0, {1, 2, 3}},
        {{0, 1, 2, 3}, 2, true, 2, {0, 1, 3}},
        {{0, 1, 2, 3}, 3, true, 3, {0, 1, 2}},
        {{0, 1, 2, 3}, 4, false, 99, {0, 1, 2, 3}}, // one past the end
        {{5}, 0, true, 5, {}},
        {{}, 0, false, 99, {}}, // empty pool
    };
    for (const Row& row : rows) {
        // A copy, since the call takes elements out and the row is const.
        Pool pool = row.pool;
        // A value that none of the pools holds, so a write on a failed take would show.
        std::uint32_t value = 99;
        EXPECT_EQ(takeRemaining(pool, row.position, value), row.taken)
            << "position " << row.position;
        EXPECT_EQ(value, row.value) << "position " << row.position;
        EXPECT_EQ(pool, row.after) << "position " << row.position;
    }
}

// The pool's old contents are replaced, not added to. Equal capacity before and after shows that
// the permutation was cleared without giving up its storage, so filling it again with up to that
// many elements needs no allocation.
TEST(FillRemaining, RefillsThePoolAndEmptiesThePermutationKeepingItsStorage) {
    Pool pool{8, 3};
    Permutation permutation{4, 4, 4, 4, 4, 4};
    const std::size_t capacity = permutation.capacity();
    fillRemaining(pool, 4, permutation);
    EXPECT_EQ(pool, (Pool{0, 1, 2, 3}));
    EXPECT_TRUE(permutation.empty());
    EXPECT_EQ(permutation.capacity(), capacity);
}

} // namespace
