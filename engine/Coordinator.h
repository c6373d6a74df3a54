#pragma once

#include "engine/BenchmarkJob.h"
#include "engine/CoordinatorServices.h"

#include <cstdint>

// The failure that a refused thread start means: outOfMemory for ENOMEM (no memory for the
// thread's stack or its start), threadStart for a limit on threads or anything else.
JobFailure threadStartFailureFor(int startError) noexcept;

// Optional progress of a running job, called on the coordinator thread after each measured run
// with the measured runs done so far and the job's times. It must not touch the job.
class JobProgress {
public:
    virtual void runFinished(std::uint32_t runsDone, std::uint32_t runs) = 0;

protected:
    ~JobProgress() = default;
};

// Carries out the job on the calling thread with the given services; the caller keeps the job.
//
// durationMs covers the factorial, the partition and every measured run (the events, the
// thread starts, the walks, the waits). The warm-up runs come right after the partition, with
// the clock paused: durationMs is then the sum of two segments, before and after them. Each
// measured run appends its RunTiming, taken from the workers' own stamps.
//
// Before each run (warm-up or measured) the job's cancel flag and its monitor's stop request are
// read; the workers read the stop request while they walk, too, and end their walks early on it.
// Whatever stops the job (cancel, stop, a refused timer period, event or thread, a failed wait,
// an allocation failure here or in a worker) sets failure and leaves durationMs as it was; the
// workers already started are waited for and every event created is closed before this returns.
// Never throws std::bad_alloc.
void runBenchmarkJob(BenchmarkJob& job, const CoordinatorServices& services,
                     JobProgress* progress = nullptr);
