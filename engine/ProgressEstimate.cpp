#include "engine/ProgressEstimate.h"

#include <algorithm>
#include <cmath>

std::optional<std::uint64_t> jobRemainingUs(std::uint64_t elapsedUs, std::uint32_t runsDone,
                                            std::uint32_t runs) {
    if (runsDone == 0)
        return std::nullopt;
    const std::uint32_t left = runs > runsDone ? runs - runsDone : 0;
    return elapsedUs / runsDone * left;
}

std::optional<std::uint64_t> sweepRemainingUs(const SweepResult& sweep) {
    if (sweep.rows.size() >= sweep.threadCounts.size())
        return 0;
    // One thread count tells nothing of how the time changes with the threads.
    if (sweep.rows.size() < 2)
        return std::nullopt;
    const SweepRow& last = sweep.rows.back();
    const SweepRow& before = sweep.rows[sweep.rows.size() - 2];
    if (last.medianRunUs <= 0)
        return 0; // jobs too quick to time
    // The run's time as a power of the threads, from the last step: it falls while there are
    // cores for the threads and rises beyond them, and the last step says which way it goes now.
    // Never faster than ideal scaling; the rise held at the square, against a noisy step.
    double growth = 2;
    if (before.medianRunUs > 0 && last.threads != before.threads)
        growth = std::log(last.medianRunUs / before.medianRunUs) /
                 std::log(static_cast<double>(last.threads) / before.threads);
    growth = std::clamp(growth, -1.0, 2.0);
    const double runsPerJob = static_cast<double>(sweep.runs) + sweep.warmups;
    double left = 0;
    for (std::size_t i = sweep.rows.size(); i < sweep.threadCounts.size(); ++i) {
        const double scale = static_cast<double>(sweep.threadCounts[i]) / last.threads;
        left += runsPerJob * last.medianRunUs * std::pow(scale, growth);
    }
    return static_cast<std::uint64_t>(left);
}
