/*
 * Checks the figures computed from a benchmark job's run timings: time summaries, spread,
 * outliers, warning text, permutation counts, rates and worker imbalance. Most jobs come from
 * fakeJob with chosen run times, so the expected values can be worked out by hand; one goes
 * through runBenchmark with its own partition to show that the report follows the ranges that ran.
 * The last test turns to checkTimingSums, which looks for contradictions within a job's timings.
 */
#include "engine/RunStatistics.h"

#include "engine/CoordinatorServices.h"
#include "engine/Launch.h"
#include "engine/tests/FakeRuns.h"
#include "engine/tests/TimingChecks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// One job's run times with the statistics they must give. The spread is (max - min) / median, a
// fraction and not a percentage, and the outliers are run indices counted from 0.
struct SummaryCase {
    const char* name;
    std::vector<std::uint64_t> runUs;
    TimeSummary expected; // count, min, p10, median, mean, p90, max, sample standard deviation
    double spread;
    std::vector<std::uint32_t> outliers;
    bool warned;
};

TEST(RunStatisticsTest, SummariesSpreadAndOutliersOfHandCheckedRuns) {
    // Percentiles are interpolated between sorted neighbours at rank p * (count - 1). For 1000,
    // 1001, 1002, 1003, 1500 the p90 rank is 0.9 * 4 = 3.6, giving 1003 + 0.6 * 497 = 1301.2. The
    // standard deviation divides by count - 1: 1000 and 1100 give the root of 5000, 70.710678.
    // Those two runs each lie 50 from their median, more than three times its 1%, yet neither is
    // an outlier: the scale is wider when the runs themselves scatter. A warning needs a spread
    // above 5% or an outlier, so the 4% case warns only because of run index 2.
    const SummaryCase cases[] = {
        {"one run", {1000}, {1, 1000, 1000, 1000, 1000, 1000, 1000, 0}, 0, {}, false},
        {"equal runs", {800, 800, 800}, {3, 800, 800, 800, 800, 800, 800, 0}, 0, {}, false},
        {"close runs",
         {1020, 1000, 1010},
         {3, 1000, 1002, 1010, 1010, 1018, 1020, 10},
         20.0 / 1010,
         {},
         false},
        {"two runs 9.5% apart",
         {1000, 1100},
         {2, 1000, 1010, 1050, 1050, 1090, 1100, 70.710678},
         100.0 / 1050,
         {},
         true},
        {"outlier inside 5%",
         {1000, 1000, 1040, 1000, 1000},
         {5, 1000, 1000, 1000, 1008, 1024, 1040, 17.888544},
         0.04,
         {2},
         true},
        {"outlier and spread",
         {1000, 1001, 1002, 1003, 1500},
         {5, 1000, 1000.4, 1002, 1101.2, 1301.2, 1500, 222.938781},
         500.0 / 1002,
         {4},
         true},
        {"2% jitter is no outlier",
         {1000, 1000, 1020, 1000},
         {4, 1000, 1000, 1000, 1005, 1014, 1020, 10},
         0.02,
         {},
         false},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunStatistics stats = computeRunStatistics(fakeJob(5, c.runUs));
        const TimeSummary& got = stats.runTimeUs;
        EXPECT_EQ(got.count, c.expected.count);
        EXPECT_DOUBLE_EQ(got.min, c.expected.min);
        // Interpolated values and means carry rounding from their arithmetic, so they get a small
        // absolute tolerance. The standard deviation gets a wider one because the table gives it
        // to six decimals.
        EXPECT_NEAR(got.p10, c.expected.p10, 1e-9);
        EXPECT_DOUBLE_EQ(got.median, c.expected.median);
        EXPECT_NEAR(got.mean, c.expected.mean, 1e-9);
        EXPECT_NEAR(got.p90, c.expected.p90, 1e-9);
        EXPECT_DOUBLE_EQ(got.max, c.expected.max);
        EXPECT_NEAR(got.standardDeviation, c.expected.standardDeviation, 1e-6);
        EXPECT_NEAR(stats.spread, c.spread, 1e-12);
        EXPECT_EQ(stats.outlierRuns, c.outliers);
        EXPECT_EQ(stats.warning.has_value(), c.warned);
        if (stats.warning) {
            EXPECT_NE(stats.warning->find("the machine was busy"), std::string::npos);
        }
    }
}

// The bound itself: with the median's 1% as the scale (10 us here), a run exactly three scales
// from the median is still in line, and one microsecond more is an outlier.
TEST(RunStatisticsTest, OutlierBound) {
    // Both sides of the median are tried, since the distance counts and not its sign: 1030 and 970
    // are 30 us away and pass, 1031 and 969 are 31 us away and do not.
    const struct {
        std::vector<double> timesUs;
        std::vector<std::uint32_t> outliers;
    } cases[] = {
        {{1000, 1000, 1000, 1000, 1030}, {}},
        {{1000, 1000, 1000, 1000, 1031}, {4}},
        {{970, 1000, 1000, 1000, 1000}, {}},
        {{969, 1000, 1000, 1000, 1000}, {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findOutliers(c.timesUs), c.outliers) << "first " << c.timesUs.front();
}

TEST(RunStatisticsTest, WarningTexts) {
    // The limit itself is still allowed: a spread of exactly 5% without outliers gives no warning.
    EXPECT_EQ(runWarning(0.05, {}), std::nullopt);
    EXPECT_EQ(runWarning(0.095, {}),
              "Warning: the run times vary by 9.5% of their median (more than 5.0%): the machine "
              "was busy. Compare these times only with care, or run again on a quiet machine.");
    // Just past the limit: as many decimals as show the two figures apart.
    EXPECT_EQ(runWarning(0.0503, {}),
              "Warning: the run times vary by 5.03% of their median (more than 5.00%): the "
              "machine was busy. Compare these times only with care, or run again on a quiet "
              "machine.");
    // With three decimals 5.0004 would still read 5.000, the same as the limit, so a fourth is
    // needed. Only the start of the text is compared, up to where the limit is named.
    EXPECT_EQ(runWarning(0.050004, {})->substr(0, 64),
              "Warning: the run times vary by 5.0004% of their median (more tha");
    // Indices count from 0 but the text counts runs from 1, so index 4 is named run 5.
    const std::vector<std::uint32_t> one{4};
    EXPECT_EQ(runWarning(0.5, one),
              "Warning: the run times vary by 50.0% of their median (more than 5.0%) and run 5 is "
              "an outlier: the machine was busy. Compare these times only with care, or run again "
              "on a quiet machine.");
    // The spread of 1% is within the limit, so the text leaves it out and names the outliers
    // alone, in the plural.
    const std::vector<std::uint32_t> two{0, 6};
    EXPECT_EQ(runWarning(0.01, two),
              "Warning: runs 1, 7 are outliers: the machine was busy. Compare these times only "
              "with care, or run again on a quiet machine.");
}

TEST(RunStatisticsTest, ExactCountsAndRates) {
    // 3! = 6 over two threads: ranges of 3 and 3; 12 permutations in 4000 us of runs.
    const RunStatistics small = computeRunStatistics(fakeJob(3, {1000, 3000}, {1, 2}));
    EXPECT_EQ(small.permutationsPerRun, "6");
    EXPECT_EQ(small.permutationsMeasured, "12");
    // 12 permutations in 0.004 s make 3000 a second, and half of that for each of the two threads.
    // The first run alone does 6 in 0.001 s, hence 6000.
    EXPECT_DOUBLE_EQ(static_cast<double>(small.permutationsPerSecond), 3000);
    EXPECT_DOUBLE_EQ(static_cast<double>(small.permutationsPerSecondPerThread), 1500);
    EXPECT_DOUBLE_EQ(static_cast<double>(small.runFigures[0].permutationsPerSecond), 6000);
    ASSERT_EQ(small.workers.size(), 2u);
    EXPECT_EQ(small.workers[0].permutations, "3");
    // Worker 1 takes half of each run: 6 permutations in 500 + 1500 us.
    EXPECT_DOUBLE_EQ(static_cast<double>(small.workers[0].permutationsPerSecond), 3000);
    EXPECT_DOUBLE_EQ(static_cast<double>(small.workers[1].permutationsPerSecond), 1500);
    EXPECT_DOUBLE_EQ(small.workers[0].timeUs.mean, 1000);
    // Imbalance is the longest worker time over the shortest: in the second run 3000 us against
    // 1500 us.
    EXPECT_DOUBLE_EQ(small.runFigures[1].imbalance, 2);
    EXPECT_DOUBLE_EQ(small.imbalance.max, 2);

    // 25! is beyond 64 bits: the texts stay exact.
    const RunStatistics big = computeRunStatistics(fakeJob(25, {1000, 1000}));
    EXPECT_EQ(big.permutationsPerRun, "15511210043330985984000000");
    EXPECT_EQ(big.permutationsMeasured, "31022420086661971968000000");
    // One run of 25! in 1000 us is 25! * 1000 a second. The rate is floating point, unlike the
    // exact texts, so it is held to a tolerance, tiny beside 10^28.
    EXPECT_NEAR(static_cast<double>(big.permutationsPerSecond), 1.5511210043330986e28, 1e14);
}

TEST(RunStatisticsTest, IdleWorkersOfMoreThreadsThanPermutationsDoNotCountAsImbalance) {
    // 2! = 2 over three threads: the first two ranges are empty and finish at once.
    const RunStatistics stats = computeRunStatistics(fakeJob(2, {900}, {1, 1, 900}));
    // The share is 2 / 3 = 0, so the third worker gets both permutations. Counting the idle
    // workers would give an imbalance of 900 / 1; with one busy worker it is 1.
    ASSERT_EQ(stats.workers.size(), 3u);
    EXPECT_EQ(stats.workers[0].permutations, "0");
    EXPECT_EQ(stats.workers[2].permutations, "2");
    EXPECT_DOUBLE_EQ(stats.runFigures[0].imbalance, 1);
    EXPECT_EQ(stats.workers[0].permutationsPerSecond, 0);
}

// The report describes what ran: a coordinator that cut n! its own way is reported with its
// ranges, not with a partition of the report's own.
TEST(RunStatisticsTest, WorkersAreTheRangesThatRan) {
    CoordinatorServices services;
    services.partition = [](std::uint32_t n, const bignum::BigInteger& total, std::uint32_t threads,
                            bignum::Cancellation) {
        std::vector<RangeTask> tasks = partitionRange(n, total, threads);
        // Both sides of the boundary move together, so the ranges still adjoin and cover the
        // total. The cut becomes 119 and 1 where the ordinary one gives 60 and 60, so a report
        // that cut n! again would show the wrong counts.
        tasks[0].last = total - bignum::BigInteger(1u); // all but the last permutation
        tasks[1].first = tasks[0].last;
        return tasks;
    };
    const auto done =
        runBenchmark(std::make_unique<BenchmarkJob>(BenchmarkJob{.n = 5, .times = 2, .threads = 2}),
                     nullptr, services);
    ASSERT_NE(done, nullptr);
    ASSERT_EQ(done->failure, JobFailure::none);
    const RunStatistics stats = computeRunStatistics(*done);
    EXPECT_EQ(stats.permutationsPerRun, "120");
    EXPECT_EQ(stats.permutationsMeasured, "240");
    ASSERT_EQ(stats.workers.size(), 2u);
    EXPECT_EQ(stats.workers[0].permutations, "119");
    EXPECT_EQ(stats.workers[1].permutations, "1");
}

// Without runs there is no time to divide by: the rates must come out as 0, and the count of
// measured permutations as the text "0".
TEST(RunStatisticsTest, NoRunsGiveEmptySummariesAndNoWarning) {
    const BenchmarkJob job = fakeJob(4, {});
    const RunStatistics stats = computeRunStatistics(job);
    EXPECT_EQ(stats.runs, 0u);
    EXPECT_EQ(stats.permutationsMeasured, "0");
    EXPECT_EQ(stats.runTimeUs.count, 0u);
    EXPECT_EQ(stats.permutationsPerSecond, 0);
    EXPECT_FALSE(stats.warning);
}

TEST(RunStatisticsTest, TimingSumsChecks) {
    EXPECT_EQ(checkTimingSums(fakeJob(4, {1000, 2000, 1500}, {3, 2, 1})), std::nullopt);

    // Each job below starts out consistent and gets one fault, so that the text returned can be
    // tied to a single check.
    BenchmarkJob workerOutside = fakeJob(4, {1000, 2000}, {1, 1});
    workerOutside.runTimings[1].workers[1].endUs += 1;
    BenchmarkJob shortSpan = fakeJob(4, {1000, 2000}, {1, 2});
    // The workers still lie inside the run, but it now ends 5 us after the last signal, which only
    // the span check notices.
    shortSpan.runTimings[0].endUs += 5;
    BenchmarkJob runsTooLong = fakeJob(4, {1000, 2000});
    runsTooLong.durationMs = 1; // 3000 us of runs in 1 ms (+1 ms of truncation)
    BenchmarkJob missingWorker = fakeJob(4, {1000}, {1, 1});
    missingWorker.runTimings[0].workers.pop_back();
    const struct {
        const char* name;
        // A reference to one of the jobs above, which must outlive the table.
        const BenchmarkJob& job;
        const char* problem;
    } cases[] = {
        {"worker outside", workerOutside, "worker 2 of run 2 lies outside its run"},
        {"short span", shortSpan,
         "run 1 does not span from its first worker start to its last signal"},
        {"runs too long", runsTooLong, "the runs take 3000 us, longer than the job's 1 ms"},
        {"missing worker", missingWorker, "run 1 has 1 worker times for 2 threads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkTimingSums(c.job), c.problem);
    }
}

} // namespace
