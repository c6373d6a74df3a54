#include "engine/ProgressEstimate.h"

#include <algorithm>

std::optional<std::uint64_t> jobRemainingUs(std::uint64_t elapsedUs, std::uint32_t runsDone,
                                            std::uint32_t runs) {
    if (runsDone == 0)
        return std::nullopt;
    const std::uint32_t left = runs > runsDone ? runs - runsDone : 0;
    return elapsedUs / runsDone * left;
}

std::optional<std::uint64_t> sweepRemainingUs(const SweepResult& sweep) {
    if (sweep.rows.empty())
        return std::nullopt;
    const SweepRow& last = sweep.rows.back();
    const double runsPerJob = static_cast<double>(sweep.runs) + sweep.warmups;
    const double lastJobUs = last.medianRunUs * runsPerJob;
    // Efficiency tends to fall as threads are added, so holding the last one is the closer
    // guess than assuming ideal scaling.
    const double efficiency = last.efficiency > 0 ? last.efficiency : 1;
    double left = 0;
    for (std::size_t i = sweep.rows.size(); i < sweep.threadCounts.size(); ++i) {
        const double threads = sweep.threadCounts[i];
        const double speedupThere = std::max(1.0, efficiency * threads);
        const double speedupLast = std::max(1e-9, last.speedup > 0 ? last.speedup : 1.0);
        left += lastJobUs * speedupLast / speedupThere;
    }
    return static_cast<std::uint64_t>(left);
}
