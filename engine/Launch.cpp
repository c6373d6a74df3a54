#include "engine/Launch.h"

#include "engine/Coordinator.h"
#include "engine/CoordinatorServices.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

namespace {

// What the coordinator thread is started with: the launcher hands the whole record over with
// the thread start, and BenchmarkThreadProc releases it.
struct LaunchRecord {
    std::unique_ptr<BenchmarkJob> job;
    JobCompletion* completion = nullptr;
    JobProgress* progress = nullptr;
    CoordinatorServices services;
};

// Holds the finished job until the launching thread takes it.
class WaitingCompletion final : public JobCompletion {
public:
    void jobFinished(std::unique_ptr<BenchmarkJob> job) override {
        const std::lock_guard lock(mutex_);
        job_ = std::move(job);
        finished_ = true;
        // Notified under the lock: the waiter cannot return, and so destroy this object, before
        // the coordinator thread has let go of the mutex, its last use of it.
        done_.notify_one();
    }

    std::unique_ptr<BenchmarkJob> wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return finished_; });
        return std::move(job_);
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::unique_ptr<BenchmarkJob> job_;
    bool finished_ = false;
};

} // namespace

std::uint32_t BenchmarkThreadProc(void* parameter) {
    std::unique_ptr<LaunchRecord> record(static_cast<LaunchRecord*>(parameter));
    runBenchmarkJob(*record->job, record->services, record->progress);
    std::unique_ptr<BenchmarkJob> job = std::move(record->job);
    JobCompletion& completion = *record->completion;
    record.reset(); // before the hand-over: from then on the launcher may end at any moment
    completion.jobFinished(std::move(job));
    return 0;
}

bool launchBenchmark(std::unique_ptr<BenchmarkJob> job, JobCompletion& completion,
                     JobProgress* progress, const CoordinatorServices& services) {
    std::unique_ptr<LaunchRecord> record;
    try {
        record.reset(new LaunchRecord{std::move(job), &completion, progress, services});
        if (!services.startCoordinator(BenchmarkThreadProc, record.get()))
            return false;
    } catch (const std::bad_alloc&) {
        return false; // the record, or the thread's own start data, did not fit
    }
    record.release(); // the coordinator thread's now
    return true;
}

bool launchBenchmark(std::unique_ptr<BenchmarkJob> job, JobCompletion& completion,
                     JobProgress* progress) {
    return launchBenchmark(std::move(job), completion, progress, CoordinatorServices{});
}

std::unique_ptr<BenchmarkJob> runBenchmark(std::unique_ptr<BenchmarkJob> job,
                                           JobProgress* progress) {
    return runBenchmark(std::move(job), progress, CoordinatorServices{});
}

std::unique_ptr<BenchmarkJob> runBenchmark(std::unique_ptr<BenchmarkJob> job, JobProgress* progress,
                                           const CoordinatorServices& services) {
    WaitingCompletion completion;
    if (!launchBenchmark(std::move(job), completion, progress, services))
        return nullptr;
    return completion.wait();
}
