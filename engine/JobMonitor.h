#pragma once

#include <atomic>
#include <cstdint>

// What a running job shows to whoever launched it, and the one thing that side may ask of it:
// to stop. The launcher owns the monitor, points BenchmarkJob::monitor at it before the launch
// and keeps it alive until the job has come back. Every member may be called from any thread
// at any time; the watcher's side never blocks the job.
class JobMonitor {
public:
    struct Snapshot {
        std::uint32_t warmups = 0;     // untimed runs planned
        std::uint32_t warmupsDone = 0; // of them, finished
        std::uint32_t runs = 0;        // measured runs planned
        std::uint32_t runsDone = 0;    // of them, finished
        // The share of the run in progress (warm-up or measured) that its workers have walked,
        // in [0, 1]; 0 before the first run and between runs.
        double runFraction = 0.0;
    };

    // The watcher's side.
    Snapshot snapshot() const noexcept;
    // The share of the whole job done, warm-ups included and the run in progress by its
    // workers' share, in [0, 1]; 0 before the plan has been announced.
    static double shareDone(const Snapshot& snapshot) noexcept;
    // Asks the job to stop: its workers end their walks at their next check, no further run
    // starts, and the job comes back with failure == JobFailure::stopped and no result.
    void requestStop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    bool stopRequested() const noexcept { return stop_.load(std::memory_order_relaxed); }
    // The request itself, for the job's long computations to read between their sub-products.
    const std::atomic<bool>& stopFlag() const noexcept { return stop_; }

    // The job's side: the coordinator announces the plan and each run; the workers add the
    // permutations they have held since their last report, every ~2^20 of them and at the end
    // of their walks, and read the stop request at the same time. So few adds that one shared
    // counter costs nothing measurable (a worker's own counter would need slots that outlive
    // the job's records).
    void beginJob(std::uint32_t warmups, std::uint32_t runs, double permutationsPerRun) noexcept;
    void beginRun() noexcept;
    void addSteps(std::uint64_t steps) noexcept {
        steps_.fetch_add(steps, std::memory_order_relaxed);
    }
    void runFinished(bool warmup) noexcept;

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint32_t> warmups_{0};
    std::atomic<std::uint32_t> warmupsDone_{0};
    std::atomic<std::uint32_t> runs_{0};
    std::atomic<std::uint32_t> runsDone_{0};
    std::atomic<double> permutationsPerRun_{0.0};
    // Walked in the run in progress; on its own cache line, since every worker adds to it.
    alignas(64) std::atomic<std::uint64_t> steps_{0};
};
