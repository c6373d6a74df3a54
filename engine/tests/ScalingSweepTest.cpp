/*
 * Checks the scaling sweep, which runs the same benchmark at growing thread counts and relates the
 * times to those of one thread. IdealRunner stands in for the real job runner: it records the
 * request, fills in computed timings and hands the job back at once, so speedups are exact and no
 * benchmark runs. The tests pass it by reference to runScalingSweep and then compare the returned
 * rows with the requests it saw. Cancellation is driven through a shared atomic flag, set from the
 * progress callback or from inside a job.
 */
#include "engine/ScalingSweep.h"

#include "engine/tests/FakeRuns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

using Counts = std::vector<std::uint32_t>;

// The counts are the powers of two below the maximum, followed by the maximum itself: 6 gives 1,
// 2, 4, 6. A maximum that is a power of two appears once, and 0 is treated as 1.
TEST(ScalingSweepTest, ThreadCounts) {
    const struct {
        std::uint32_t maxThreads;
        Counts expected;
    } cases[] = {
        {0, {1}},
        {1, {1}},
        {2, {1, 2}},
        {3, {1, 2, 3}},
        {6, {1, 2, 4, 6}},
        {8, {1, 2, 4, 8}},
        {15, {1, 2, 4, 8, 15}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sweepThreadCounts(c.maxThreads), c.expected) << "maxThreads " << c.maxThreads;

    const Counts widest = sweepThreadCounts(UINT32_MAX); // no wrap of the doubling
    // The 32 powers from 2^0 to 2^31, then the maximum.
    ASSERT_EQ(widest.size(), 33u);
    EXPECT_EQ(widest[31], 1u << 31);
    EXPECT_EQ(widest[32], UINT32_MAX);
}

// A runner on an ideal machine: every run takes 24 ms shared by the threads that have work.
struct IdealRunner {
    std::vector<BenchmarkJob> seen; // the requests, without their timings
    // Optional hook that runs after the request is recorded and before its timings are filled in,
    // as if something happened in the middle of the job.
    std::function<void(std::uint32_t threads)> during;

    std::unique_ptr<BenchmarkJob> operator()(std::unique_ptr<BenchmarkJob> job) {
        // A copy taken before the timings are filled in, since the job itself moves back to the
        // sweep.
        seen.push_back(*job);
        if (during)
            during(job->threads);
        // Threads beyond n! have no work and do not shorten the run: 2! on 5 threads takes 24'000
        // / 2 = 12'000 us.
        const std::uint64_t runUs = idealRunUs(job->n, job->threads, 24'000);
        // Equal times for the runs make the median exactly runUs, and equal weights give the
        // workers the same share.
        fillRunTimings(*job, std::vector<std::uint64_t>(job->times, runUs),
                       std::vector<std::uint64_t>(job->threads, 1));
        return job;
    }
};

// Speedup is the one-thread median over this row's median, and efficiency is speedup per thread: 2
// / 5 = 0.4 for 2! on 5 threads.
struct RowCase {
    std::uint32_t threads;
    double speedup;
    double efficiency;
};

TEST(ScalingSweepTest, OneJobPerThreadCountWithSpeedupAgainstOneThread) {
    const struct {
        const char* name;
        std::uint32_t n;
        std::uint32_t maxThreads;
        std::vector<RowCase> rows;
    } cases[] = {
        {"4! on 6 threads", 4, 6, {{1, 1, 1}, {2, 2, 1}, {4, 4, 1}, {6, 6, 1}}},
        {"more threads than 2! = 2", 2, 5, {{1, 1, 1}, {2, 2, 1}, {4, 2, 0.5}, {5, 2, 0.4}}},
        {"one thread", 7, 1, {{1, 1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IdealRunner runner;
        std::atomic<bool> cancel{false};
        std::vector<std::size_t> done;
        const SweepResult result = runScalingSweep(
            {c.n, 3, 2, c.maxThreads, &cancel}, std::ref(runner), [&](const SweepProgress& p) {
                EXPECT_EQ(p.jobsTotal, c.rows.size());
                // Progress comes after a job is done, so jobsDone starts at 1 and the row is the
                // one just finished.
                EXPECT_EQ(p.row->threads, c.rows[p.jobsDone - 1].threads);
                done.push_back(p.jobsDone);
            });
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.failure, JobFailure::none);
        EXPECT_EQ(result.permutations, c.n == 4 ? "24" : c.n == 2 ? "2" : "5040");
        // Fatal, because the loop below indexes both lists by the same position.
        ASSERT_EQ(result.rows.size(), c.rows.size());
        EXPECT_EQ(done.size(), c.rows.size());
        EXPECT_EQ(done.back(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const BenchmarkJob& request = runner.seen[i];
            EXPECT_EQ(request.n, c.n);
            EXPECT_EQ(request.times, 3u);
            EXPECT_EQ(request.warmups, 2u);
            EXPECT_EQ(request.threads, c.rows[i].threads);
            // Each job gets the caller's own flag, which lets a cancel reach a job that is already
            // running.
            EXPECT_EQ(request.cancel, &cancel);
            const SweepRow& row = result.rows[i];
            EXPECT_EQ(row.threads, c.rows[i].threads);
            EXPECT_DOUBLE_EQ(row.speedup, c.rows[i].speedup);
            EXPECT_DOUBLE_EQ(row.efficiency, c.rows[i].efficiency);
            EXPECT_DOUBLE_EQ(row.medianRunUs, 24'000 / c.rows[i].speedup);
            EXPECT_EQ(row.statistics.runs, 3u);
            // Idle threads keep their place in the statistics: 2! on 5 threads still lists five
            // workers.
            EXPECT_EQ(row.statistics.workers.size(), c.rows[i].threads);
        }
        // 4! x 3 permutations in 3 x 24 ms at one thread.
        if (c.n == 4) {
            EXPECT_DOUBLE_EQ(static_cast<double>(result.rows[0].permutationsPerSecond), 1000);
        }
    }
    // A count that the caller computed already is taken as it is, not computed again.
    IdealRunner runner;
    EXPECT_EQ(runScalingSweep({4, 1, 0, 1, nullptr, "given 4!"}, std::ref(runner)).permutations,
              "given 4!");
}

// What a front end shows before the first job: the sweep's own plan, which the sweep then runs.
TEST(ScalingSweepTest, PlanBeforeTheFirstJob) {
    const SweepSettings settings{5, 3, 1, 6, nullptr, "120"};
    // Planning takes no runner, so it cannot start a job; the rows stay empty while the thread
    // counts are already complete.
    const SweepResult plan = planScalingSweep(settings);
    EXPECT_EQ(plan.n, 5u);
    EXPECT_EQ(plan.runs, 3u);
    EXPECT_EQ(plan.warmups, 1u);
    EXPECT_EQ(plan.permutations, "120");
    EXPECT_EQ(plan.threadCounts, (Counts{1, 2, 4, 6}));
    EXPECT_TRUE(plan.rows.empty());
    IdealRunner runner;
    const SweepResult result = runScalingSweep(settings, std::ref(runner));
    EXPECT_EQ(result.threadCounts, plan.threadCounts);
    EXPECT_EQ(runner.seen.size(), plan.threadCounts.size());
}

TEST(ScalingSweepTest, CancelBetweenJobsAndDuringOne) {
    std::atomic<bool> cancel{false};
    IdealRunner between;
    const SweepResult early =
        runScalingSweep({4, 2, 0, 8, &cancel}, std::ref(between), [&](const SweepProgress& p) {
            // The flag is set after the second row was stored, so that row stays and the third job
            // is not requested.
            if (p.jobsDone == 2)
                cancel = true;
        });
    EXPECT_TRUE(early.cancelled);
    EXPECT_EQ(early.rows.size(), 2u);
    EXPECT_EQ(between.seen.size(), 2u);
    // The full plan survives a cancel, so a reader can tell which counts were not measured.
    EXPECT_EQ(early.threadCounts, (Counts{1, 2, 4, 8}));

    // Cancelled while the 4-thread job runs: that job's partial result is no row.
    cancel = false;
    IdealRunner during;
    // The runner still returns complete timings for this job, so the sweep has to drop it on the
    // strength of the flag. Three requests therefore give two rows.
    during.during = [&](std::uint32_t threads) { cancel = cancel || threads == 4; };
    const SweepResult cut = runScalingSweep({4, 2, 0, 8, &cancel}, std::ref(during));
    EXPECT_TRUE(cut.cancelled);
    EXPECT_EQ(cut.rows.size(), 2u);
    EXPECT_EQ(during.seen.size(), 3u);

    // Cancelled before it starts: no job at all.
    IdealRunner none;
    // The flag is still set from the sweep before and is left so on purpose.
    const SweepResult nothing = runScalingSweep({4, 2, 0, 8, &cancel}, std::ref(none));
    EXPECT_TRUE(nothing.cancelled);
    EXPECT_TRUE(nothing.rows.empty());
    EXPECT_TRUE(none.seen.empty());
    EXPECT_EQ(nothing.permutations, "24"); // counted by the sweep itself, as no job did
    EXPECT_EQ(cut.permutations, "24");
}

TEST(ScalingSweepTest, StopsAtTheFirstFailure) {
    IdealRunner ideal;
    std::size_t calls = 0;
    // A runner that returns no job reports that none could be started. The counts are 1, 2 and 4,
    // so the refusal hits the 2-thread job and the one-thread row remains.
    const JobRunner refusesSecond = [&](std::unique_ptr<BenchmarkJob> job) {
        return ++calls == 2 ? nullptr : ideal(std::move(job));
    };
    const SweepResult refused = runScalingSweep({4, 1, 0, 4}, refusesSecond);
    EXPECT_EQ(refused.failure, JobFailure::noJobThread);
    EXPECT_STREQ(text(refused.failure), "Could not start the benchmark's thread.");
    EXPECT_EQ(refused.rows.size(), 1u);
    EXPECT_FALSE(refused.cancelled);

    // Here the job does come back, carrying its own failure, which the sweep passes on unchanged
    // without making a row.
    const JobRunner fails = [&](std::unique_ptr<BenchmarkJob> job) {
        job->failure = JobFailure::eventCreation;
        return job;
    };
    const SweepResult failed = runScalingSweep({4, 1, 0, 4}, fails);
    EXPECT_EQ(failed.failure, JobFailure::eventCreation);
    EXPECT_STREQ(text(failed.failure), "Could not create an event.");
    EXPECT_TRUE(failed.rows.empty());
}

} // namespace
