#pragma once

#include "engine/BenchmarkJob.h"

#include <cstdint>
#include <memory>

// Declared only: this header is light enough for a window's header (moc reads it), and the
// services' table would bring in the big numbers and the workers.
class JobProgress;          // engine/Coordinator.h
struct CoordinatorServices; // engine/CoordinatorServices.h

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
                     JobProgress* progress = nullptr);
// The same with other services than the real ones (tests).
bool launchBenchmark(std::unique_ptr<BenchmarkJob> job, JobCompletion& completion,
                     JobProgress* progress, const CoordinatorServices& services);

// Launches the job and waits for its completion: the form for the runner, the benches and the
// tests. Returns the finished job, or nullptr when its thread could not be started.
std::unique_ptr<BenchmarkJob> runBenchmark(std::unique_ptr<BenchmarkJob> job,
                                           JobProgress* progress = nullptr);
std::unique_ptr<BenchmarkJob> runBenchmark(std::unique_ptr<BenchmarkJob> job, JobProgress* progress,
                                           const CoordinatorServices& services);

// The coordinator thread's body. parameter is the launcher's heap record of the job, its
// completion, progress and services, which this thread owns: it runs the job, releases the
// record and hands the job to the completion. Always returns 0.
std::uint32_t BenchmarkThreadProc(void* parameter);
