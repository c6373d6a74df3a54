#pragma once

#include "engine/BenchmarkJob.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

// Checks that the stamps add up: every worker lies within its run, the run's own stamps are the
// earliest start and the latest signal, and the runs together take no longer than the job's
// durationMs (plus the 1 ms that the millisecond total may have lost to truncation). Returns the
// first problem found, or nullopt.
inline std::optional<std::string> checkTimingSums(const BenchmarkJob& job) {
    std::uint64_t runSumUs = 0;
    for (std::size_t r = 0; r < job.runTimings.size(); ++r) {
        const RunTiming& run = job.runTimings[r];
        const std::string runName = "run " + std::to_string(r + 1);
        if (run.endUs < run.startUs)
            return runName + " ends before it starts";
        if (run.workers.size() != job.threads)
            return runName + " has " + std::to_string(run.workers.size()) + " worker times for " +
                   std::to_string(job.threads) + " threads";
        std::uint64_t earliest = UINT64_MAX;
        std::uint64_t latest = 0;
        for (std::size_t w = 0; w < run.workers.size(); ++w) {
            const WorkerTiming& worker = run.workers[w];
            if (worker.startUs < run.startUs || worker.endUs > run.endUs ||
                worker.endUs < worker.startUs)
                return "worker " + std::to_string(w + 1) + " of " + runName +
                       " lies outside its run";
            earliest = std::min(earliest, worker.startUs);
            latest = std::max(latest, worker.endUs);
        }
        if (!run.workers.empty() && (earliest != run.startUs || latest != run.endUs))
            return runName + " does not span from its first worker start to its last signal";
        runSumUs += run.endUs - run.startUs;
    }
    const std::uint64_t totalUs = std::uint64_t{job.durationMs} * 1000 + 1000;
    if (runSumUs > totalUs)
        return "the runs take " + std::to_string(runSumUs) + " us, longer than the job's " +
               std::to_string(job.durationMs) + " ms";
    return std::nullopt;
}
