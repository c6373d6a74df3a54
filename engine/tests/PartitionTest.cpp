/*
 * Checks how partitionRange cuts the indices 0 to n! into one half-open range per thread. The
 * expected total comes from factorial, and the resulting records are compared as pairs of 64-bit
 * numbers where they fit, or as BigIntegers where they do not. A stop request and a thread count
 * of zero are tried as well.
 */
#include "engine/Partition.h"

#include "TestNumbers.h"
#include "engine/Factorial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

using bignum::BigInteger;

namespace {

using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

TEST(PartitionRange, AdjoiningRangesWithTheRemainderInTheLast) {
    struct Row {
        std::uint32_t n, threads;
        Ranges ranges;
    };
    // The share is n! / threads rounded down, and the last range also takes the remainder: for 4!
    // over 5 threads the share is 24 / 5 = 4, so the last range runs from 16 to 24 and holds 8.
    const Row rows[] = {
        {4, 1, {{0, 24}}},
        {4, 3, {{0, 8}, {8, 16}, {16, 24}}},
        {4, 5, {{0, 4}, {4, 8}, {8, 12}, {12, 16}, {16, 24}}},
        {4, 7, {{0, 3}, {3, 6}, {6, 9}, {9, 12}, {12, 15}, {15, 18}, {18, 24}}},
        {3, 8, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 6}}}, // chunk 0
        {10, 4, {{0, 907200}, {907200, 1814400}, {1814400, 2721600}, {2721600, 3628800}}},
        {0, 1, {{0, 1}}},
        {0, 2, {{0, 0}, {0, 1}}},
        {1, 1, {{0, 1}}},
        {1, 2, {{0, 0}, {0, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "N " << row.n << ", T " << row.threads);
        BigInteger total;
        factorial(total, row.n);
        const std::vector<RangeTask> tasks = partitionRange(row.n, total, row.threads);
        Ranges ranges;
        for (const RangeTask& task : tasks) {
            EXPECT_EQ(task.n, row.n);
            EXPECT_EQ(task.doneEvent, platform::invalidEventHandle);
            ranges.emplace_back(u64From(task.first), u64From(task.last));
        }
        EXPECT_EQ(ranges, row.ranges);
    }
}

// 30! is about 2.65 * 10^32, beyond 64 bits, so the ends are compared as BigIntegers here.
TEST(PartitionRange, RangesOfManyBlocksStillAdjoinAndEndAtTheTotal) {
    BigInteger total;
    factorial(total, 30);
    const std::vector<RangeTask> tasks = partitionRange(30, total, 7);
    EXPECT_EQ(tasks.front().first, BigInteger(0u));
    EXPECT_EQ(tasks.back().last, total);
    for (std::size_t i = 1; i < tasks.size(); ++i)
        EXPECT_EQ(tasks[i].first, tasks[i - 1].last) << "record " << i;
    const BigInteger chunk = tasks[0].last;
    EXPECT_EQ(chunk, total / BigInteger(7u));
    // The sixth range still ends on a multiple of the share, so the remainder can only be in the
    // seventh.
    EXPECT_EQ(tasks[5].last, chunk * BigInteger(6u));
}

// Outside the coordinator's domain (the Find command never asks for 0 threads); the error of
// the chunk's division passes through unchanged.
// A stop request read between the records: none are given.
TEST(PartitionRange, AStopGivesNoRecords) {
    const std::atomic<bool> stop{true};
    BigInteger total;
    factorial(total, 30);
    EXPECT_TRUE(partitionRange(30, total, 7, &stop).empty());
    // An empty cancellation never stops the cut, so the same arguments give all seven records.
    EXPECT_EQ(partitionRange(30, total, 7, {}).size(), 7u);
}

TEST(PartitionRange, NoThreadsIsTheDivisionByZeroError) {
    // Stays null if nothing is thrown, which EXPECT_STREQ then reports as a mismatch.
    const char* thrown = nullptr;
    try {
        partitionRange(3, BigInteger(6u), 0);
    } catch (const char* text) {
        thrown = text;
    }
    EXPECT_STREQ(thrown, "BigInteger::operator /: division by zero");
}

} // namespace
