#pragma once

#include "engine/BenchmarkJob.h"
#include "engine/Launch.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Holds the finished job until the launching thread takes it, by waiting for it or by looking
// in between other work. It must outlive the job's completion: the waiter's return is the sign.
class WaitingCompletion final : public JobCompletion {
public:
    void jobFinished(std::unique_ptr<BenchmarkJob> job) override;

    // The job, once it has come back.
    std::unique_ptr<BenchmarkJob> wait();
    // The job, once it has come back within timeout; nullptr while it runs.
    std::unique_ptr<BenchmarkJob> waitFor(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::unique_ptr<BenchmarkJob> job_;
    bool finished_ = false;
};
