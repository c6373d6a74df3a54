#include "engine/WaitingCompletion.h"

#include <utility>

void WaitingCompletion::jobFinished(std::unique_ptr<BenchmarkJob> job) {
    const std::lock_guard lock(mutex_);
    job_ = std::move(job);
    finished_ = true;
    // Notified under the lock: the waiter cannot return, and so destroy this object, before the
    // coordinator thread has let go of the mutex, its last use of it.
    done_.notify_all();
}

std::unique_ptr<BenchmarkJob> WaitingCompletion::wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return finished_; });
    return std::move(job_);
}

std::unique_ptr<BenchmarkJob> WaitingCompletion::waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!done_.wait_for(lock, timeout, [this] { return finished_; }))
        return nullptr;
    return std::move(job_);
}
