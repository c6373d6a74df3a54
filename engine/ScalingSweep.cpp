/*
 * Runs the same benchmark job at rising thread counts and turns each finished job into a row that
 * compares it with the 1-thread run. The plan fixes the thread counts first, and the sweep then
 * fills that same result one job at a time. Because the counts start at 1 and any cancellation or
 * failure ends the loop, the front row is the 1-thread reference for all later rows. Rows gathered
 * before an early stop are kept.
 */
#include "engine/ScalingSweep.h"

#include "bignum/DecimalText.h"
#include "engine/Factorial.h"
#include "platform/Clock.h"

#include <utility>

std::vector<std::uint32_t> sweepThreadCounts(std::uint32_t maxThreads) {
    std::vector<std::uint32_t> counts{1};
    // 64-bit so that doubling past 2^31 cannot wrap and loop forever.
    for (std::uint64_t threads = 2; threads < maxThreads; threads *= 2)
        counts.push_back(static_cast<std::uint32_t>(threads));
    // The loop's strict comparison leaves maxThreads itself to this line, so it is never added
    // twice: 8 gives 1, 2, 4, 8 and 6 gives 1, 2, 4, 6.
    if (maxThreads > 1)
        counts.push_back(maxThreads);
    return counts;
}

namespace {

bool cancelled(const SweepSettings& settings) {
    return settings.cancel != nullptr && settings.cancel->load(std::memory_order_acquire);
}

// The first row is the 1-thread job, so it is its own reference.
SweepRow rowOf(const BenchmarkJob& job, const SweepRow* singleThread) {
    SweepRow row;
    row.threads = job.threads;
    row.statistics = computeRunStatistics(job);
    row.medianRunUs = row.statistics.runTimeUs.median;
    row.permutationsPerSecond = row.statistics.permutationsPerSecond;
    const double reference = singleThread != nullptr ? singleThread->medianRunUs : row.medianRunUs;
    // A zero median leaves speedup and efficiency at 0 instead of dividing by it. With medians of
    // 8000 us at 1 thread and 2500 us at 4, speedup is 3.2 and efficiency 0.8.
    if (row.medianRunUs > 0 && reference > 0) {
        row.speedup = reference / row.medianRunUs;
        row.efficiency = row.speedup / row.threads;
    }
    return row;
}

} // namespace

SweepResult planScalingSweep(const SweepSettings& settings) {
    SweepResult plan;
    plan.n = settings.n;
    plan.runs = settings.runs;
    plan.warmups = settings.warmups;
    plan.threadCounts = sweepThreadCounts(settings.maxThreads);
    plan.permutations = settings.permutations;
    return plan;
}

SweepResult runScalingSweep(const SweepSettings& settings, const JobRunner& runJob,
                            const std::function<void(const SweepProgress&)>& progress) {
    SweepResult result = planScalingSweep(settings);
    const std::uint64_t start = platform::steadyMicroseconds();
    for (const std::uint32_t threads : result.threadCounts) {
        if (cancelled(settings)) {
            result.cancelled = true;
            break;
        }
        std::unique_ptr<BenchmarkJob> job = runJob(makeJob({.n = settings.n,
                                                            .times = settings.runs,
                                                            .threads = threads,
                                                            .warmups = settings.warmups,
                                                            .cancel = settings.cancel}));
        if (cancelled(settings)) { // a job cut short has no full set of runs to show
            result.cancelled = true;
            break;
        }
        // Tested after the flag, so a sweep cancelled during a job reports cancelled and leaves
        // failure at none, whatever the job returned.
        if (job == nullptr) {
            result.failure = JobFailure::noJobThread;
            break;
        }
        if (job->failure != JobFailure::none) {
            result.failure = job->failure;
            break;
        }
        result.jobsDurationMs += job->durationMs;
        // The pointer into rows is used only inside this call; the push_back below may reallocate
        // the vector.
        SweepRow row = rowOf(*job, result.rows.empty() ? nullptr : &result.rows.front());
        if (result.permutations.empty()) // n! as the first job counted it
            result.permutations = row.statistics.permutationsPerRun;
        result.rows.push_back(std::move(row));
        if (progress)
            progress({result.rows.size(), result.threadCounts.size(), &result.rows.back()});
    }
    // Read before the fallback factorial, whose time is therefore not counted.
    result.elapsedUs = platform::steadyMicroseconds() - start;
    if (result.permutations.empty()) { // no job got as far as its count
        bignum::BigInteger total;
        factorial(total, settings.n);
        result.permutations = bignum::toDecimalString(total);
    }
    return result;
}
