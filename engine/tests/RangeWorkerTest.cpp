#include "engine/RangeWorker.h"

#include "TestNumbers.h"
#include "engine/CoordinatorServices.h"
#include "engine/Factorial.h"
#include "engine/JobMonitor.h"
#include "engine/Partition.h"

#include "bignum/StreamOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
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
    walkRange(task, state,
              [&visits](const BigInteger& counter, std::span<const std::uint32_t> permutation) {
                  visits.push_back({u64From(counter), {permutation.begin(), permutation.end()}});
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
            walkRange(task, state,
                      [&](const BigInteger& counter, std::span<const std::uint32_t> permutation) {
                if (counters.size() == expectedCounters.size())
                    throw Overrun{};
                counters.push_back(counter);
                permutations.emplace_back(permutation.begin(), permutation.end());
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

// The forms of the block walk that this build has.
std::vector<WalkForm> walkForms() {
    if constexpr (QUORVEX_SSE2_WALK)
        return {WalkForm::sse2, WalkForm::scalar};
    return {WalkForm::scalar};
}

template <class Visitor>
WalkEnd walkIn([[maybe_unused]] WalkForm form, const RangeTask& task, RangeWorkerState& state,
               Visitor&& visit) {
#if QUORVEX_SSE2_WALK
    if (form == WalkForm::sse2)
        return walkRangeAs<WalkForm::sse2>(task, state, visit);
#endif
    return walkRangeAs<WalkForm::scalar>(task, state, visit);
}

// Walks [first, last) in the given form and checks every visit: the counter against the general
// ++ from first, the permutation against std::next_permutation from the unranked first. Stops
// at the first mismatch, so that a broken step shows once, with its index.
void expectWalkMatchesReference(WalkForm form, std::uint32_t n, const BigInteger& first,
                                const BigInteger& last) {
    std::list<std::uint32_t> pool;
    Permutation expected;
    ASSERT_TRUE(unrankPermutation(pool, n, expected, first));
    BigInteger expectedCounter = first;
    std::uint64_t visits = 0;
    bool mismatch = false;
    RangeTask task;
    task.n = n;
    task.first = first;
    task.last = last;
    RangeWorkerState state;
    walkIn(form, task, state, [&](const BigInteger& counter, std::span<const std::uint32_t> held) {
        if (mismatch)
            return;
        if (!(counter == expectedCounter) || !std::equal(held.begin(), held.end(), expected.begin(), expected.end())) {
            mismatch = true;
            ADD_FAILURE() << "visit " << visits << ": counter " << counter << ", expected "
                          << expectedCounter << "; permutation "
                          << Visit{0, Permutation(held.begin(), held.end())} << ", expected "
                          << Visit{0, expected};
        }
        ++visits;
        ++expectedCounter;
        std::next_permutation(expected.begin(), expected.end());
    });
    if (mismatch)
        return;
    // The block's stores rely on the layout: the counter's lowest block right after the
    // permutation, their 16 bytes aligned, the last five values in the same 32-byte chunk.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(state.permutation.data() + n) % 32, 28u);
    EXPECT_EQ(state.counter.magnitude().blocks(), state.permutation.data() + n);
    EXPECT_TRUE(state.counter.magnitude().hasFixedStorage());
    EXPECT_EQ(BigInteger(visits), first < last ? last - first : BigInteger(1u));
    EXPECT_EQ(state.counter, first < last ? last : expectedCounter) << "where the counter stopped";
}

// The block walk against the general ++ and std::next_permutation, step by step: every
// arrangement of up to eight values, and ranges that start and end inside a block, on its
// edges, across 2^32 and 2^64 (the counter's window ends there) and with the lengths around a
// block's.
TEST(WalkRange, BlockWalkMatchesTheGeneralSuccessorAndIncrement) {
    constexpr bignum::Block top = 0xFFFFFFFFu;
    struct Row {
        const char* what;
        std::uint32_t n;
        BigInteger first, last;
    };
    std::vector<Row> rows = {
        {"all of six", 6, fromBlocks({}), fromBlocks({720})},
        {"all of seven", 7, fromBlocks({}), fromBlocks({5040})},
        {"all of eight", 8, fromBlocks({}), fromBlocks({40320})},
        {"inside one block", 9, fromBlocks({130}), fromBlocks({200})},
        {"from inside a block to inside another", 9, fromBlocks({37}), fromBlocks({1037})},
        {"last step of a block to the first of the next", 9, fromBlocks({119}), fromBlocks({121})},
        {"crosses 2^32", 13, fromBlocks({top - 300}), fromBlocks({400, 1})},
        {"ends exactly at 2^32", 13, fromBlocks({top - 250}), fromBlocks({0, 1})},
        {"crosses 2^64", 21, fromBlocks({top - 260, top}), fromBlocks({500, 0, 1})},
        {"crosses 2^96", 28, fromBlocks({top - 260, top, top}), fromBlocks({500, 0, 0, 1})},
        {"ends exactly at 2^96", 28, fromBlocks({top - 250, top, top}), fromBlocks({0, 0, 0, 1})},
        {"window ends inside a block above 2^32", 13, fromBlocks({top - 300, 0}),
         fromBlocks({77, 1})},
        {"carries into a middle block and on", 28, fromBlocks({top - 200, 6, 3}),
         fromBlocks({1000, 7, 3})},
        {"ends at the final permutation", 9, fromBlocks({362880 - 500}), fromBlocks({362880})},
        {"first = last", 10, fromBlocks({4000}), fromBlocks({4000})},
        {"first = last above 2^64", 21, fromBlocks({5, 0, 1}), fromBlocks({5, 0, 1})},
    };
    // Lengths 1, 119, 120 and 121 from a block's first step, its last one and its middle.
    for (const std::uint32_t start : {1200u, 1319u, 1260u})
        for (const std::uint32_t length : {1u, 119u, 120u, 121u})
            rows.push_back({"length round a block", 10, fromBlocks({start}),
                            fromBlocks({start + length})});
    for (const WalkForm form : walkForms()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << walkFormName(form) << ": " << row.what << " ["
                                            << row.first << ", " << row.last << ")");
            expectWalkMatchesReference(form, row.n, row.first, row.last);
        }
    }
}

// A stop request is read at a report, within about 2^20 steps, and the walk then ends with the
// counter on the index of the permutation held; the reports add up to exactly the permutations
// held, stopped or not.
TEST(WalkRange, StopsSoonAfterARequestWithTheCounterExact) {
    constexpr std::uint64_t length = 20'000'000, requestAt = 3'000'000;
    for (const WalkForm form : walkForms()) {
        SCOPED_TRACE(walkFormName(form));
        for (const bool stop : {true, false}) {
            JobMonitor monitor;
            monitor.beginJob(0, 1, static_cast<double>(length));
            monitor.beginRun();
            RangeTask task = taskFor(12, 5, 5 + length);
            task.monitor = &monitor;
            RangeWorkerState state;
            std::uint64_t visits = 0;
            const WalkEnd end =
                walkIn(form, task, state, [&](const BigInteger&, std::span<const std::uint32_t>) {
                    if (++visits == requestAt && stop)
                        monitor.requestStop();
                });
            EXPECT_EQ(end, stop ? WalkEnd::stopped : WalkEnd::finished);
            if (stop) {
                EXPECT_GE(visits, requestAt);
                EXPECT_LE(visits, requestAt + (1u << 20) + 240);
            } else {
                EXPECT_EQ(visits, length);
            }
            EXPECT_EQ(u64From(state.counter), 5 + visits - (stop ? 1 : 0));
            std::list<std::uint32_t> pool;
            Permutation atCounter;
            ASSERT_TRUE(unrankPermutation(pool, 12, atCounter, stop ? state.counter : task.last - BigInteger(1u)));
            EXPECT_TRUE(std::equal(atCounter.begin(), atCounter.end(), state.permutation.begin(),
                                   state.permutation.end()));
            EXPECT_DOUBLE_EQ(monitor.snapshot().runFraction,
                             static_cast<double>(visits) / static_cast<double>(length));
        }
    }
}

// The ranges of a partition together hold every permutation exactly once; an empty share
// makes no successor step.
// At a large n the unranking alone takes seconds (a factorial per position): a stop request
// made before it ends the walk there, with no permutation held. Unranking 20,000 elements
// without reading it takes seconds and then visits the first permutation.
TEST(WalkRange, AStopEndsTheUnrankingOfALargeN) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "not stopped");
        JobMonitor monitor;
        if (stop)
            monitor.requestStop();
        const std::uint32_t n = stop ? 20000 : 300;
        RangeTask task = taskFor(n, 7, 8);
        task.monitor = &monitor;
        RangeWorkerState state;
        std::uint64_t visits = 0;
        const WalkEnd end = walkRange(
            task, state, [&](const BigInteger&, std::span<const std::uint32_t>) { ++visits; });
        EXPECT_EQ(end, stop ? WalkEnd::stopped : WalkEnd::finished);
        EXPECT_EQ(visits, stop ? 0u : 1u);
        EXPECT_EQ(state.counter, BigInteger(stop ? 7u : 8u));
    }
}

// The stop read between the multiples of one position: a poll that sets the flag at its k-th
// reading, past the first factorial, ends the unranking with nullopt.
TEST(Unranking, AStopBetweenItsMultiplesEndsIt) {
    std::list<std::uint32_t> remaining;
    std::vector<std::uint32_t> permutation;
    std::atomic<bool> stop{false};
    struct Readings {
        std::atomic<bool>* stop;
        int left;
    } readings{&stop, 40};
    const bignum::Cancellation cancellation(
        &stop,
        [](void* context) {
            auto& r = *static_cast<Readings*>(context);
            if (--r.left == 0)
                r.stop->store(true);
            return false;
        },
        &readings);
    EXPECT_EQ(unrankPermutationUnlessStopped(remaining, 9, permutation, BigInteger(362879u),
                                             cancellation),
              std::nullopt);
    EXPECT_TRUE(stop.load());
    EXPECT_EQ(unrankPermutationUnlessStopped(remaining, 9, permutation, BigInteger(362879u), {}),
              std::optional<bool>(true));
    EXPECT_EQ(permutation, (std::vector<std::uint32_t>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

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
