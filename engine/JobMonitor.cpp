/*
 * Keeps a job's progress in relaxed atomics, which its workers and a watcher share without a lock.
 * beginJob stores the plan and clears the counts, steps add up during a run, and runFinished
 * trades them for one whole run. A watcher passes what snapshot copied to shareDone.
 */
#include "engine/JobMonitor.h"

#include <algorithm>

JobMonitor::Snapshot JobMonitor::snapshot() const noexcept {
    Snapshot s;
    s.warmups = warmups_.load(std::memory_order_relaxed);
    s.warmupsDone = warmupsDone_.load(std::memory_order_relaxed);
    s.runs = runs_.load(std::memory_order_relaxed);
    s.runsDone = runsDone_.load(std::memory_order_relaxed);
    const double perRun = permutationsPerRun_.load(std::memory_order_relaxed);
    // Zero until beginJob has stored the plan; the test avoids dividing by it.
    if (perRun > 0.0) {
        const auto steps = static_cast<double>(steps_.load(std::memory_order_relaxed));
        s.runFraction = std::clamp(steps / perRun, 0.0, 1.0);
    }
    return s;
}

double JobMonitor::shareDone(const Snapshot& snapshot) noexcept {
    const double total = static_cast<double>(snapshot.warmups) + snapshot.runs;
    if (total == 0.0)
        return 0.0;
    // With 1 warm-up and 4 runs planned, 1 of each done and half a run walked: 2.5 / 5 = 0.5.
    const double done =
        static_cast<double>(snapshot.warmupsDone) + snapshot.runsDone + snapshot.runFraction;
    // The counters are loaded one by one and may mix two moments, so the quotient is held to the
    // range.
    return std::clamp(done / total, 0.0, 1.0);
}

void JobMonitor::beginJob(std::uint32_t warmups, std::uint32_t runs,
                          double permutationsPerRun) noexcept {
    warmups_.store(warmups, std::memory_order_relaxed);
    runs_.store(runs, std::memory_order_relaxed);
    warmupsDone_.store(0, std::memory_order_relaxed);
    runsDone_.store(0, std::memory_order_relaxed);
    permutationsPerRun_.store(permutationsPerRun, std::memory_order_relaxed);
    steps_.store(0, std::memory_order_relaxed);
}

void JobMonitor::beginRun() noexcept { steps_.store(0, std::memory_order_relaxed); }

void JobMonitor::runFinished(bool warmup) noexcept {
    steps_.store(0, std::memory_order_relaxed);
    if (warmup)
        warmupsDone_.fetch_add(1, std::memory_order_relaxed);
    else
        runsDone_.fetch_add(1, std::memory_order_relaxed);
}
