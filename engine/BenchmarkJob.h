#pragma once

#include <cstdint>

// One benchmark request and, once it has run, its result. The Find command fills n, times and
// threads; the coordinator writes durationMs, or failure when the job could not be carried
// out in full. Ownership passes from the Find command to the coordinator with its thread start
// and back to the main window with WM_BENCHMARK_DONE.
struct BenchmarkJob {
    std::uint32_t n = 1;          // elements; the permutations are those of 0..n-1
    std::uint32_t times = 1;      // runs
    std::uint32_t threads = 1;    // workers per run, one range each; at least 1
    std::uint32_t durationMs = 0; // wall-clock time of the whole job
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
