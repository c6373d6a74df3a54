#pragma once

#include "engine/BenchmarkJob.h"
#include "engine/Launch.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Holds a launched job's completion until the launching thread takes it: the completion of the
// front ends that wait for their job (the runner, runBenchmark) instead of being called back.
class WaitingCompletion final : public JobCompletion {
public:
    void jobFinished(std::unique_ptr<BenchmarkJob> job) override;

    // The job, once it has come back.
    std::unique_ptr<BenchmarkJob> wait();
    // The job, once it has come back within timeout; nullptr while it still runs.
    std::unique_ptr<BenchmarkJob> waitFor(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::unique_ptr<BenchmarkJob> job_;
    bool finished_ = false;
};
