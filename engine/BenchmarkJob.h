#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// Steady-clock stamps in microseconds (platform::steadyMicroseconds), taken beside the measured
// work and never inside the per-permutation loop.
struct WorkerTiming {
    std::uint64_t startUs = 0; // the worker's first step, before it unranks its first index
    std::uint64_t endUs = 0;   // just before it signals its event
};
struct RunTiming {
    std::uint64_t startUs = 0; // the earliest worker start of the run
    std::uint64_t endUs = 0;   // the latest worker signal of the run
    std::vector<WorkerTiming> workers; // one per range, in range order
};

// One benchmark request and, once it has run, its result. The Find command fills n, times and
// threads; the coordinator writes durationMs, or failure when the job could not be carried
// out in full. Ownership passes from the Find command to the coordinator with its thread start
// and back to the main window with WM_BENCHMARK_DONE.
struct BenchmarkJob {
    std::uint32_t n = 1;          // elements; the permutations are those of 0..n-1
    std::uint32_t times = 1;      // runs
    std::uint32_t threads = 1;    // workers per run, one range each; at least 1
    std::uint32_t durationMs = 0; // wall-clock time of the whole job
    // Untimed runs before the measured ones; they are not part of durationMs or runTimings.
    std::uint32_t warmups = 0;
    // One entry per measured run that completed, filled by the coordinator.
    std::vector<RunTiming> runTimings;
    // Optional: when set, the coordinator stops before the next run and reports the job as
    // cancelled. The owner of the flag keeps it alive until the job has come back.
    const std::atomic<bool>* cancel = nullptr;
    // nullptr when the job was measured; otherwise a static text saying what failed, and
    // durationMs is not a measurement.
    const char* failure = nullptr;
    // Optional progress report, called on the coordinator thread after each completed run with
    // the number of runs done so far. It is not part of the measured work's hand-over: the
    // callee must not touch the job.
    void (*runFinished)(void* context, std::uint32_t runsDone) = nullptr;
    void* runFinishedContext = nullptr;
};

// Posted to the main window when a job has ended: wParam is the job's address, lParam is 0.
inline constexpr std::uint32_t WM_BENCHMARK_DONE = 0x8001; // the application range's second id
