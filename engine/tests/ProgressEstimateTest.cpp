#include "engine/ProgressEstimate.h"

#include "engine/tests/FakeRuns.h"

#include <gtest/gtest.h>

namespace {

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

SweepRow rowAt(std::uint32_t threads, double medianRunUs) {
    SweepRow row;
    row.threads = threads;
    row.medianRunUs = medianRunUs;
    return row;
}

// The growth of the last step, held: a sweep whose jobs get slower past the cores is told so.
TEST(ProgressEstimateTest, SweepTimeLeftFollowsTheMeasuredGrowth) {
    const struct {
        const char* what;
        std::vector<SweepRow> rows;
        std::optional<std::uint64_t> left; // 3 runs a job (2 measured, 1 warm-up) at 4 and 8
    } cases[] = {
        {"no row: unknown", {}, std::nullopt},
        {"one row: the growth unknown", {rowAt(1, 8000)}, std::nullopt},
        {"ideal halving", {rowAt(1, 8000), rowAt(2, 4000)}, 3u * (2000 + 1000)},
        {"slower with more threads", {rowAt(1, 1000), rowAt(2, 2000)}, 3u * (4000 + 8000)},
        {"better than ideal held at ideal", {rowAt(1, 8000), rowAt(2, 1000)}, 3u * (500 + 250)},
        {"too quick to time", {rowAt(1, 0), rowAt(2, 0)}, 0u},
        {"every job done", {rowAt(1, 8), rowAt(2, 4), rowAt(4, 2), rowAt(8, 1)}, 0u},
    };
    for (const auto& c : cases) {
        SweepResult sweep;
        sweep.runs = 2;
        sweep.warmups = 1;
        sweep.threadCounts = {1, 2, 4, 8};
        sweep.rows = c.rows;
        EXPECT_EQ(sweepRemainingUs(sweep), c.left) << c.what;
    }
}

} // namespace
