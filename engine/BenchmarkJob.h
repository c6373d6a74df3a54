#pragma once

#include "engine/JobFailure.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class JobMonitor;
struct JobRanges; // engine/JobRanges.h: big numbers, kept out of this header

// Steady-clock stamps in microseconds (platform::steadyMicroseconds), taken beside the measured
// work and never inside the per-permutation loop.
struct WorkerTiming {
    std::uint64_t startUs = 0; // the worker's first step, before it unranks its first index
    std::uint64_t endUs = 0;   // just before it signals its event
};
struct RunTiming {
    std::uint64_t startUs = 0;           // the earliest worker start of the run
    std::uint64_t endUs = 0;             // the latest worker signal of the run
    std::vector<WorkerTiming> workers{}; // one per range, in range order
};

// What a launcher asks for: the one way to make a job (makeJob).
struct JobRequest {
    std::uint32_t n = 1;
    std::uint32_t times = 1;
    std::uint32_t threads = 1;
    std::uint32_t warmups = 0;
    const std::atomic<bool>* cancel = nullptr;
};

// One benchmark request and, once it has run, its result. makeJob fills n, times and threads
// (and, when wanted, warmups and cancel); the coordinator writes durationMs, runTimings and
// ranges, or failure when the job could not be carried out in full. Ownership passes from the
// launcher to the coordinator thread with its start and back with the job's completion.
struct BenchmarkJob {
    std::uint32_t n = 1;          // elements; the permutations are those of 0..n-1
    std::uint32_t times = 1;      // runs
    std::uint32_t threads = 1;    // workers per run, one range each; at least 1
    std::uint32_t durationMs = 0; // wall-clock time of the whole job but its warm-ups
    // Untimed runs after the partition and before the measured ones; the job's clock is paused
    // for them, so they are part of neither durationMs nor runTimings.
    std::uint32_t warmups = 0;
    // One entry per measured run that completed, filled by the coordinator.
    std::vector<RunTiming> runTimings{};
    // The count and the ranges that the workers ran, recorded by the coordinator once the job's
    // clock has stopped; null when the job failed.
    std::shared_ptr<const JobRanges> ranges{};
    // Optional: when set, the coordinator stops before the next run (and abandons a factorial in
    // progress) and reports the job as cancelled. The owner of the flag keeps it alive until the
    // job has come back.
    const std::atomic<bool>* cancel = nullptr;
    // Optional: when set, the job reports its progress there and honours its stop request
    // (JobMonitor.h). The owner keeps it alive until the job has come back.
    JobMonitor* monitor = nullptr;
    // none when the job was measured; otherwise what failed, and durationMs is not a
    // measurement.
    JobFailure failure = JobFailure::none;
};

// A new job for the request, with no result yet.
inline std::unique_ptr<BenchmarkJob> makeJob(const JobRequest& request) {
    auto job = std::make_unique<BenchmarkJob>();
    job->n = request.n;
    job->times = request.times;
    job->threads = request.threads;
    job->warmups = request.warmups;
    job->cancel = request.cancel;
    return job;
}
