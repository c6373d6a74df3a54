// The lowest block's window: where it stops for each relation between the number and its end,
// and that counting through it with plain stores gives what the general ++ and < give.

#include "bignum/BigInteger.h"

#include <gtest/gtest.h>

using namespace bignum;

namespace {

constexpr Block top = 0xFFFFFFFFu;

BigInteger positive(std::initializer_list<Block> blocks) {
    return BigInteger(BigUnsigned::fromBlocks(blocks), BigInteger::positive);
}

TEST(LowBlockWindow, StopsAtTheEndsBlockOnlyWhenTheUpperBlocksAgree) {
    struct Row {
        const char* what;
        BigInteger from, end;
        Block stop;
    };
    const Row rows[] = {
        {"one block each", positive({5}), positive({9}), 9},
        {"same upper blocks", positive({5, 7, 3}), positive({9, 7, 3}), 9},
        {"end one block longer", positive({5}), positive({2, 1}), 0},
        {"end two blocks longer", positive({top}), positive({0, 0, 1}), 0},
        {"same length, upper blocks differ", positive({5, 7}), positive({2, 8}), 0},
        {"same length, a middle block differs", positive({5, 6, 3}), positive({9, 7, 3}), 0},
        {"lowest block zero above 2^32", positive({0, 1}), positive({4, 1}), 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BigInteger counter = row.from;
        const BigUnsigned::LowBlockWindow window = counter.lowBlockWindowBelow(row.end);
        EXPECT_EQ(window.value(), counter.magnitude().blocks()[0]);
        EXPECT_EQ(window.stop(), row.stop);
        EXPECT_EQ(window.stepsLeft(), static_cast<Block>(row.stop - window.value() - 1));
    }
}

// Stepping through the window by stores and then on with the general ++ holds the same numbers
// as ++ all the way, and the window ends exactly where ++ would carry or reach the end.
TEST(LowBlockWindow, StoresCountLikeTheGeneralIncrement) {
    struct Row {
        const char* what;
        BigInteger from, end;
    };
    const Row rows[] = {
        {"up to the end", positive({3}), positive({12})},
        {"up to the wrap", positive({top - 4}), positive({3, 1})},
        {"up to the wrap under equal upper blocks", positive({top - 3, 9}), positive({2, 10})},
        {"empty window: end right above", positive({7, 2}), positive({8, 2})},
        {"empty window: wraps next", positive({top}), positive({top, 1})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BigInteger stored = row.from;
        BigInteger general = row.from;
        const BigUnsigned::LowBlockWindow window = stored.lowBlockWindowBelow(row.end);
        for (Block v = window.value() + 1; v != window.stop(); ++v) {
            window.store(v);
            ++general;
            ASSERT_TRUE(general < row.end);
            ASSERT_EQ(stored, general);
        }
        ++stored; // out of the window: the general increment takes over
        ++general;
        EXPECT_EQ(stored, general);
        EXPECT_TRUE(general.magnitude().blocks()[0] == 0 || !(general < row.end))
            << "the window ended before a carry or the end";
    }
}

} // namespace
