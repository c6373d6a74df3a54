#pragma once

#include "engine/BenchmarkJob.h"
#include "engine/RunStatistics.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The same job at a rising number of threads, to show how the work scales on this machine.

// Carries out one job and returns it finished, or nullptr when it could not be started. The front
// ends pass runBenchmark; tests pass fakes that fill the run timings.
using JobRunner = std::function<std::unique_ptr<BenchmarkJob>(std::unique_ptr<BenchmarkJob>)>;

// 1, 2, 4, ... while below maxThreads, then maxThreads itself; {1} for maxThreads 0 or 1.
std::vector<std::uint32_t> sweepThreadCounts(std::uint32_t maxThreads);

struct SweepRow {
    std::uint32_t threads = 1;
    double medianRunUs = 0;
    double speedup = 0;                    // the 1-thread median over this median
    double efficiency = 0;                 // speedup / threads
    long double permutationsPerSecond = 0; // n! x runs over the sum of the run times
    RunStatistics statistics;
};

struct SweepSettings {
    std::uint32_t n = 1;
    std::uint32_t runs = 1;    // measured runs per thread count
    std::uint32_t warmups = 0; // untimed runs before them
    std::uint32_t maxThreads = 1;
    // Optional: when set, the sweep starts no further job, and the running job stops before its
    // next run (its partial result is dropped). The owner keeps it alive until the sweep returns.
    const std::atomic<bool>* cancel = nullptr;
    // n! in decimal, when the caller has it already; left empty, the sweep computes it.
    std::string permutations = {};
};

struct SweepProgress {
    std::size_t jobsDone = 0;
    std::size_t jobsTotal = 0;
    const SweepRow* row = nullptr; // the row just added; valid during the call only
};

struct SweepResult {
    std::uint32_t n = 1;
    std::uint32_t runs = 1;
    std::uint32_t warmups = 0;
    std::string permutations;                // n!, exact: the work of one run
    std::vector<std::uint32_t> threadCounts; // all that were planned
    std::vector<SweepRow> rows;              // those that finished, in the planned order
    bool cancelled = false;
    // none, or what stopped the sweep: a job's own failure or noJobThread.
    JobFailure failure = JobFailure::none;
    std::uint64_t elapsedUs = 0;      // the whole sweep, steady clock
    std::uint64_t jobsDurationMs = 0; // the jobs' own durationMs added up
};

// The sweep before any job has run: its settings, the thread counts it will run and, when the
// settings carry it, n!. What a front end shows while the sweep runs starts from this.
SweepResult planScalingSweep(const SweepSettings& settings);

// Runs one job per thread count of planScalingSweep(settings), one after another,
// and calls progress (when set) on the calling thread after each finished job. Stops at the
// first failure, or before the next job once settings.cancel is set.
SweepResult runScalingSweep(const SweepSettings& settings, const JobRunner& runJob,
                            const std::function<void(const SweepProgress&)>& progress = {});
