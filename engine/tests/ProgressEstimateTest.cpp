#include "engine/ProgressEstimate.h"

#include "engine/tests/FakeRuns.h"

#include <gtest/gtest.h>

namespace {

SweepRow rowOf(std::uint32_t threads, double medianRunUs, double speedup, double efficiency) {
    SweepRow row;
    row.threads = threads;
    row.medianRunUs = medianRunUs;
    row.speedup = speedup;
    row.efficiency = efficiency;
    return row;
}

TEST(ProgressEstimateTest, JobTimeLeftFromTheMeanRun) {
    const struct {
        std::uint64_t elapsedUs;
        std::uint32_t runsDone, runs;
        std::optional<std::uint64_t> left;
    } cases[] = {
        {0, 0, 5, std::nullopt}, // nothing to go on yet
        {3000, 1, 5, 12000},     {9000, 3, 5, 6000},
        {9000, 5, 5, 0},         {9000, 6, 5, 0}, // never negative
    };
    for (const auto& c : cases)
        EXPECT_EQ(jobRemainingUs(c.elapsedUs, c.runsDone, c.runs), c.left)
            << c.runsDone << " of " << c.runs;
}

TEST(ProgressEstimateTest, SweepTimeLeftHoldsTheEfficiencySoFar) {
    SweepResult sweep;
    sweep.runs = 2;
    sweep.warmups = 1;
    sweep.threadCounts = {1, 2, 4, 8};
    EXPECT_EQ(sweepRemainingUs(sweep), std::nullopt);

    sweep.rows.push_back(rowOf(1, 8000, 1, 1));
    // Ideal so far: 3 runs of 4000, 2000 and 1000 us.
    EXPECT_EQ(sweepRemainingUs(sweep), 3u * (4000 + 2000 + 1000));

    const SweepRow two = rowOf(2, 5000, 1.6, 0.8);
    sweep.rows.push_back(two);
    // At 80%: speedups 3.2 and 6.4 against 1.6 here, so 2500 and 1250 us a run.
    EXPECT_EQ(sweepRemainingUs(sweep), 3u * (2500 + 1250));

    sweep.rows.push_back(two);
    sweep.rows.push_back(two);
    EXPECT_EQ(sweepRemainingUs(sweep), 0u);
}

// A machine on which threads made things slower: the estimate never takes a job for slower than
// at one thread, however low the efficiency held.
TEST(ProgressEstimateTest, SweepTimeLeftNoSlowerThanOneThread) {
    SweepResult sweep;
    sweep.runs = 2;
    sweep.warmups = 1;
    sweep.threadCounts = {1, 4, 8};
    sweep.rows = {rowOf(1, 8000, 1, 1), rowOf(4, 20000, 0.4, 0.1)};
    // At 10% held, 8 threads would be 0.8 times one: the estimate takes one thread's 8000 us.
    EXPECT_EQ(sweepRemainingUs(sweep), 3u * 8000);
}

} // namespace
