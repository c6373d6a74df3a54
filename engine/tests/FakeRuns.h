#pragma once

// Finished jobs without running them: run timings made up to order, for the statistics, the sweep
// and the reports built on them.

#include "engine/BenchmarkJob.h"
#include "engine/Factorial.h"
#include "engine/JobRanges.h"
#include "engine/Partition.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// Fills job's run timings so that run r lasts runUs[r]: all workers start at the run's start and
// worker w takes workerShare[w] / max(workerShare) of it, so the one with the largest share ends
// the run. Sets threads, times, a durationMs that covers the runs and the gaps between them, and
// the ranges, as the coordinator would have cut n! for the threads.
inline void fillRunTimings(BenchmarkJob& job, const std::vector<std::uint64_t>& runUs,
                           const std::vector<std::uint64_t>& workerShare) {
    job.threads = static_cast<std::uint32_t>(workerShare.size());
    job.times = static_cast<std::uint32_t>(runUs.size());
    job.runTimings.clear();
    const std::uint64_t longest = *std::max_element(workerShare.begin(), workerShare.end());
    const std::uint64_t origin = 5'000'000;
    std::uint64_t clock = origin;
    for (const std::uint64_t time : runUs) {
        RunTiming run{clock, clock + time, {}};
        for (const std::uint64_t share : workerShare)
            run.workers.push_back({clock, clock + time * share / longest});
        job.runTimings.push_back(run);
        clock += time + 50;
    }
    job.durationMs = static_cast<std::uint32_t>((clock - origin) / 1000 + 1);
    bignum::BigInteger total;
    factorial(total, job.n);
    std::vector<RangeTask> tasks = partitionRange(job.n, total, job.threads);
    job.ranges = std::make_shared<const JobRanges>(takeRanges(std::move(total), tasks));
}

inline BenchmarkJob fakeJob(std::uint32_t n, const std::vector<std::uint64_t>& runUs,
                            const std::vector<std::uint64_t>& workerShare = {1}) {
    BenchmarkJob job;
    job.n = n;
    fillRunTimings(job, runUs, workerShare);
    return job;
}

// The run time of an ideally scaling machine: singleThreadUs shared by the threads that have
// work, that is by at most n! of them (n! below 2^64 here).
inline std::uint64_t idealRunUs(std::uint32_t n, std::uint32_t threads,
                                std::uint64_t singleThreadUs) {
    std::uint64_t count = 1;
    for (std::uint32_t i = 2; i <= n && count < threads; ++i)
        count *= i;
    return singleThreadUs / std::min<std::uint64_t>(threads, count);
}
