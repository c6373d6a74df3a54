#pragma once

#include "engine/BenchmarkJob.h"
#include "engine/Coordinator.h"
#include "engine/CoordinatorServices.h"

#include <cstdint>
#include <memory>

// Where a finished job goes. jobFinished is called exactly once per launched job, on the
// coordinator thread, after the job's last worker has signalled and its last event is closed;
// it is that thread's last use of the completion, the progress and the job. The receiver takes
// the job and hands it on to its own thread (the dialog as WM_BENCHMARK_DONE).
class JobCompletion {
public:
    virtual void jobFinished(std::unique_ptr<BenchmarkJob> job) = 0;

protected:
    ~JobCompletion() = default;
};

// Starts the job's coordinator thread and returns at once. true: the job is carried out
// (runBenchmarkJob) and handed to completion exactly once; completion and progress must live
// until then. false: no thread could be started; the job is released and completion is never
// called.
bool launchBenchmark(std::unique_ptr<BenchmarkJob> job, JobCompletion& completion,
                     JobProgress* progress = nullptr, const CoordinatorServices& services = {});

// Launches the job and waits for its completion: the form for the runner, the benches and the
// tests. Returns the finished job, or nullptr when its thread could not be started.
std::unique_ptr<BenchmarkJob> runBenchmark(std::unique_ptr<BenchmarkJob> job,
                                           JobProgress* progress = nullptr,
                                           const CoordinatorServices& services = {});

// What the coordinator thread is started with: the launcher hands the whole record over with
// the thread start, and BenchmarkThreadProc releases it.
struct LaunchRecord {
    std::unique_ptr<BenchmarkJob> job;
    JobCompletion* completion = nullptr;
    JobProgress* progress = nullptr;
    CoordinatorServices services;
};

// The coordinator thread's body. parameter is a heap LaunchRecord, which this thread owns:
// it runs the job, releases the record and hands the job to the completion. Always returns 0.
std::uint32_t BenchmarkThreadProc(void* parameter);
