/*
 * Lays the runs end to end on one made-up microsecond clock, then computes the real n! so that the
 * ranges fit the thread count.
 */
#include "engine/tests/FakeRuns.h"

#include "bignum/BigInteger.h"
#include "engine/Factorial.h"
#include "engine/JobRanges.h"
#include "engine/Partition.h"

#include <memory>
#include <utility>

void fillRunTimings(BenchmarkJob& job, const std::vector<std::uint64_t>& runUs,
                    const std::vector<std::uint64_t>& workerShare) {
    job.threads = static_cast<std::uint32_t>(workerShare.size());
    job.times = static_cast<std::uint32_t>(runUs.size());
    job.runTimings.clear();
    // At least one share must be above zero, as the largest is the divisor below.
    const std::uint64_t longest = *std::max_element(workerShare.begin(), workerShare.end());
    const std::uint64_t origin = 5'000'000;
    std::uint64_t clock = origin;
    for (const std::uint64_t time : runUs) {
        RunTiming run{clock, clock + time, {}};
        // Multiplying first keeps the longest worker ending exactly with the run: shares 1 and 2
        // of 1000 us give 500 and 1000.
        for (const std::uint64_t share : workerShare)
            run.workers.push_back({clock, clock + time * share / longest});
        job.runTimings.push_back(run);
        clock += time + 50;
    }
    job.durationMs = static_cast<std::uint32_t>((clock - origin) / 1000 + 1);
    bignum::BigInteger total;
    factorial(total, job.n);
    job.ranges =
        std::make_shared<const JobRanges>(partitionedRanges(job.n, std::move(total), job.threads));
}
