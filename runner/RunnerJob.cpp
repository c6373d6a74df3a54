#include "runner/RunnerJob.h"

#include "engine/Coordinator.h"
#include "engine/JobMonitor.h"
#include "engine/Launch.h"
#include "runner/Progress.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

using namespace std::chrono_literals;

namespace {

// Holds the finished job until the launching thread, which looks in between, takes it.
class TimedCompletion final : public JobCompletion {
public:
    void jobFinished(std::unique_ptr<BenchmarkJob> job) override {
        const std::lock_guard lock(mutex_);
        job_ = std::move(job);
        finished_ = true;
        done_.notify_all(); // under the lock: the waiter may end this object once it has it
    }

    // The job, once it has come back within timeout; nullptr while it runs.
    std::unique_ptr<BenchmarkJob> waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, timeout, [this] { return finished_; }))
            return nullptr;
        return std::move(job_);
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::unique_ptr<BenchmarkJob> job_;
    bool finished_ = false;
};

} // namespace

std::unique_ptr<BenchmarkJob> runRunnerJob(std::unique_ptr<BenchmarkJob> job, RunProgressLine* line,
                                           const std::atomic<int>* stopSignal) {
    BenchmarkJob refused = *job; // the request, should its thread be refused
    JobMonitor monitor;          // outlives the job's run: it comes back before this returns
    job->monitor = &monitor;
    TimedCompletion completion;
    int startError = 0;
    if (!launchBenchmark(std::move(job), completion, nullptr, {}, &startError)) {
        if (startError != ENOMEM)
            return nullptr;
        refused.failure = JobFailure::outOfMemory;
        return std::make_unique<BenchmarkJob>(std::move(refused));
    }
    for (;;) {
        if (stopSignal != nullptr && stopSignal->load() != 0)
            monitor.requestStop();
        std::unique_ptr<BenchmarkJob> done = completion.waitFor(200ms);
        if (done) {
            done->monitor = nullptr; // gone with this call
            return done;
        }
        if (line != nullptr)
            line->update(monitor.snapshot());
    }
}
