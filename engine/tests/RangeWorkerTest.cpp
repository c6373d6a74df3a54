#include "engine/RangeWorker.h"

#include "TestNumbers.h"
#include "engine/CoordinatorServices.h"
#include "engine/Factorial.h"
#include "engine/Partition.h"

#include "bignum/StreamOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

using bignum::BigInteger;
using bignum::BigUnsigned;

using namespace std::chrono_literals;
using Permutation = std::vector<std::uint32_t>;

namespace {

struct Visit {
    std::uint64_t counter;
    Permutation permutation;
    friend bool operator==(const Visit&, const Visit&) = default;
};

std::ostream& operator<<(std::ostream& out, const Visit& visit) {
    out << '#' << visit.counter << " [";
    for (const std::uint32_t v : visit.permutation)
        out << ' ' << v;
    return out << " ]";
}

RangeTask taskFor(std::uint32_t n, std::uint64_t first, std::uint64_t last) {
    RangeTask task;
    task.n = n;
    task.first = bigFrom(first);
    task.last = bigFrom(last);
    return task;
}

std::vector<Visit> walk(const RangeTask& task) {
    std::vector<Visit> visits;
    RangeWorkerState state;
    walkRange(task, state, [&visits](const BigInteger& counter, const Permutation& permutation) {
        visits.push_back({u64From(counter), permutation});
    });
    return visits;
}

TEST(WalkRange, HoldsTheRangesPermutationsInOrder) {
    struct Row {
        const char* what;
        std::uint32_t n;
        std::uint64_t first, last;
        std::vector<Visit> visits;
    };
    // clang-format off
    const Row rows[] = {
        {"all of three: five successor steps, none of them wraps", 3, 0, 6,
         {{0, {0, 1, 2}}, {1, {0, 2, 1}}, {2, {1, 0, 2}},
          {3, {1, 2, 0}}, {4, {2, 0, 1}}, {5, {2, 1, 0}}}},
        {"inner range: three permutations, two steps", 3, 2, 5,
         {{2, {1, 0, 2}}, {3, {1, 2, 0}}, {4, {2, 0, 1}}}},
        {"final range stops on the range test with the descending one", 4, 22, 24,
         {{22, {3, 2, 0, 1}}, {23, {3, 2, 1, 0}}}},
        {"empty range: first is unranked, no step", 3, 3, 3, {{3, {1, 2, 0}}}},
        {"empty range at 0, as a share of zero gives", 3, 0, 0, {{0, {0, 1, 2}}}},
        {"no elements: empty permutation, stops at once", 0, 0, 1, {{0, {}}}},
        {"one element", 1, 0, 1, {{0, {0}}}},
    };
    // clang-format on
    for (const Row& row : rows)
        EXPECT_EQ(walk(taskFor(row.n, row.first, row.last)), row.visits) << row.what;
}

// Each counter value matches the unranking of that index, so the counter and the permutation
// never drift apart, also where the counter's increment carries into a second block.
TEST(WalkRange, CounterCarriesIntoASecondBlockInStepWithThePermutation) {
    const std::uint64_t first = (std::uint64_t{1} << 32) - 3; // below 13! = 6,227,020,800
    const std::vector<Visit> visits = walk(taskFor(13, first, first + 6));
    ASSERT_EQ(visits.size(), 6u);
    std::list<std::uint32_t> pool;
    Permutation expected;
    for (std::size_t i = 0; i < visits.size(); ++i) {
        EXPECT_EQ(visits[i].counter, first + i);
        ASSERT_TRUE(unrankPermutation(pool, 13, expected, bigFrom(first + i)));
        EXPECT_EQ(visits[i].permutation, expected) << "index " << first + i;
    }
}

BigInteger fromBlocks(std::initializer_list<bignum::Block> blocks) {
    const BigUnsigned magnitude = BigUnsigned::fromBlocks(blocks);
    return BigInteger(magnitude, magnitude.isZero() ? BigInteger::zero : BigInteger::positive);
}

// The walk steps its counter's lowest block on its own between carries and up to the range's
// end. Around block boundaries it must hold exactly what the general ++ and < give, and the
// permutation must stay the one with the counter's index: unranked at first, then each the
// standard successor of the one before.
TEST(WalkRange, CounterMatchesTheGeneralIncrementAcrossBlockBoundaries) {
    constexpr bignum::Block top = 0xFFFFFFFFu;
    struct Row {
        const char* what;
        std::uint32_t n;
        BigInteger first, last;
    };
    // 21! is about 5.1 * 10^19, above 2^64.
    const Row rows[] = {
        {"crosses 2^32", 13, fromBlocks({top - 2}), fromBlocks({2, 1})},
        {"ends exactly at 2^32", 13, fromBlocks({top - 3}), fromBlocks({0, 1})},
        {"starts at 2^32", 13, fromBlocks({0, 1}), fromBlocks({4, 1})},
        {"carries into the upper block it shares with the end", 14, fromBlocks({top - 1, 7}),
         fromBlocks({3, 8})},
        {"crosses 2^64", 21, fromBlocks({top - 2, top}), fromBlocks({2, 0, 1})},
        {"ends exactly at 2^64", 21, fromBlocks({top - 1, top}), fromBlocks({0, 0, 1})},
        {"three blocks, the middle one carries", 21, fromBlocks({top - 1, 0, 1}),
         fromBlocks({1, 1, 1})},
        {"first = last above 2^64", 21, fromBlocks({5, 0, 1}), fromBlocks({5, 0, 1})},
        {"length 1 below 2^32", 13, fromBlocks({top}), fromBlocks({0, 1})},
        {"length 1 below 2^64", 21, fromBlocks({top, top}), fromBlocks({0, 0, 1})},
        {"length 1 from 0", 5, fromBlocks({}), fromBlocks({1})},
        {"length 1 inside a block", 5, fromBlocks({7}), fromBlocks({8})},
        {"length 2 from 0", 5, fromBlocks({}), fromBlocks({2})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<BigInteger> expectedCounters;
        BigInteger expected = row.first;
        do {
            expectedCounters.push_back(expected);
            ++expected;
        } while (expected < row.last);

        std::vector<BigInteger> counters;
        std::vector<Permutation> permutations;
        RangeTask task;
        task.n = row.n;
        task.first = row.first;
        task.last = row.last;
        RangeWorkerState state;
        // A walk that overruns its end would go on up to the next carry, 2^32 visits: the
        // visitor stops it one visit past the expected ones.
        struct Overrun {};
        try {
            walkRange(task, state, [&](const BigInteger& counter, const Permutation& permutation) {
                if (counters.size() == expectedCounters.size())
                    throw Overrun{};
                counters.push_back(counter);
                permutations.push_back(permutation);
            });
        } catch (const Overrun&) {
            ADD_FAILURE() << "the walk went past its " << expectedCounters.size() << " visits";
            continue;
        }
        EXPECT_EQ(counters, expectedCounters);
        EXPECT_EQ(state.counter, expected) << "where the walk stopped";

        std::list<std::uint32_t> pool;
        Permutation successor;
        ASSERT_TRUE(unrankPermutation(pool, row.n, successor, row.first));
        for (const Permutation& permutation : permutations) {
            EXPECT_EQ(permutation, successor);
            std::next_permutation(successor.begin(), successor.end());
        }
    }
}

// The ranges of a partition together hold every permutation exactly once; an empty share
// makes no successor step.
TEST(WalkRange, PartitionedRangesCoverEachPermutationExactlyOnce) {
    struct Row {
        std::uint32_t n, threads;
    };
    const Row rows[] = {{3, 3}, {4, 1}, {4, 5}, {4, 7}, {3, 8}, {6, 13}, {7, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "N " << row.n << ", T " << row.threads);
        BigInteger total;
        factorial(total, row.n);
        std::map<Permutation, int> seen;
        std::uint64_t expectedNext = 0;
        for (const RangeTask& task : partitionRange(row.n, total, row.threads)) {
            const std::vector<Visit> visits = walk(task);
            if (task.first == task.last) {
                EXPECT_EQ(visits.size(), 1u);
                continue;
            }
            for (const Visit& visit : visits) {
                EXPECT_EQ(visit.counter, expectedNext++);
                ++seen[visit.permutation];
            }
        }
        EXPECT_EQ(expectedNext, u64From(total));
        EXPECT_EQ(seen.size(), u64From(total));
        for (const auto& [permutation, count] : seen)
            EXPECT_EQ(count, 1) << Visit{0, permutation};
    }
}

// A range that ends before it starts is a partition's fault; a build with assertions on stops
// it before the walk.
TEST(WalkRange, ARangeInTheWrongOrderIsCaught) {
    EXPECT_DEBUG_DEATH(walk(taskFor(5, 7, 6)), "ends where it starts or after");
}

TEST(RangeThreadProc, ReturnsZeroAndSignalsItsEventOnce) {
    const platform::EventHandle done = platform::createEvent();
    RangeTask task = taskFor(5, 10, 100);
    task.doneEvent = done;
    EXPECT_EQ(RangeThreadProc(&task), 0u);
    EXPECT_TRUE(platform::waitForEvent(done, 0ms));
    EXPECT_FALSE(platform::waitForEvent(done, 0ms));
    platform::closeEvent(done);
}

// The coordinator may reuse or release a record as soon as its event is signalled. Here each
// record is destroyed right after its signal, while the worker is still ending: under a
// sanitizer, any later touch of the record shows as a use after free.
TEST(RangeThreadProc, LeavesTheRecordAloneOnceItHasSignalled) {
    constexpr std::uint64_t workers = 64;
    std::vector<std::unique_ptr<RangeTask>> tasks;
    for (std::uint64_t i = 0; i < workers; ++i) {
        tasks.push_back(std::make_unique<RangeTask>(taskFor(6, i * 10, i * 10 + i % 5)));
        tasks.back()->doneEvent = platform::createEvent();
        ASSERT_TRUE(platform::startThread(RangeThreadProc, tasks.back().get(), workerStackSize));
    }
    for (std::unique_ptr<RangeTask>& task : tasks) {
        const platform::EventHandle done = task->doneEvent;
        ASSERT_TRUE(platform::waitForEvent(done, 30s));
        task.reset();
        platform::closeEvent(done);
    }
}

} // namespace
