#pragma once

// Finished jobs without running them: run timings made up to order, for the statistics, the sweep
// and the reports built on them. Free of the big numbers, as the Qt tests' moc reads it.

#include "engine/BenchmarkJob.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Fills job's run timings so that run r lasts runUs[r]: all workers start at the run's start and
// worker w takes workerShare[w] / max(workerShare) of it, so the one with the largest share ends
// the run. Sets threads, times, a durationMs that covers the runs and the gaps between them, and
// the ranges, as the coordinator would have cut n! for the threads.
void fillRunTimings(BenchmarkJob& job, const std::vector<std::uint64_t>& runUs,
                    const std::vector<std::uint64_t>& workerShare);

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
