#pragma once

#include "engine/BenchmarkJob.h"
#include "engine/CoordinatorServices.h"

#include <cstdint>
#include <memory>

// Where a finished job goes. jobFinished is called exactly once per launched job, on the
// coordinator thread, after the job's last worker has signalled; the receiver takes the job and
// hands it on to its own thread (the dialog as WM_BENCHMARK_DONE).
class JobCompletion {
public:
    virtual void jobFinished(std::unique_ptr<BenchmarkJob> job) = 0;

protected:
    ~JobCompletion() = default;
};

// Optional progress of a running job, called on the coordinator thread after each measured run.
// It must not touch the job.
class JobProgress {
public:
    virtual void runFinished(std::uint32_t runsDone, std::uint32_t runs) = 0;

protected:
    ~JobProgress() = default;
};

// Starts the job's coordinator thread. true: the job is carried out and handed to completion
// exactly once. false: no thread could be started; the job is released and completion is never
// called.
bool launchBenchmark(std::unique_ptr<BenchmarkJob> job, JobCompletion& completion,
                     JobProgress* progress = nullptr, const CoordinatorServices& services = {});

// Launches the job and waits for it: the form for the runner, the benches and the tests. Returns
// the finished job, or nullptr when its thread could not be started.
std::unique_ptr<BenchmarkJob> runBenchmark(std::unique_ptr<BenchmarkJob> job,
                                           JobProgress* progress = nullptr,
                                           const CoordinatorServices& services = {});
