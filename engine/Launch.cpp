/*
 * Runs a benchmark job on a coordinator thread and hands the job back through a completion.
 * Ownership travels with it: from the caller into a heap record, from there to the thread, and at
 * the end to jobFinished. runBenchmark is the blocking form, which launches and then waits.
 */
#include "engine/Launch.h"

#include "engine/Coordinator.h"
#include "engine/CoordinatorServices.h"
#include "engine/WaitingCompletion.h"

#include <cerrno>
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

} // namespace

std::uint32_t BenchmarkThreadProc(void* parameter) {
    std::unique_ptr<LaunchRecord> record(static_cast<LaunchRecord*>(parameter));
    runBenchmarkJob(*record->job, record->services, record->progress);
    // Taken out first, so that the job outlives the record freed below.
    std::unique_ptr<BenchmarkJob> job = std::move(record->job);
    JobCompletion& completion = *record->completion;
    record.reset(); // before the hand-over: from then on the launcher may end at any moment
    completion.jobFinished(std::move(job));
    return 0;
}

bool launchBenchmark(std::unique_ptr<BenchmarkJob> job, JobCompletion& completion,
                     JobProgress* progress, const CoordinatorServices& services,
                     int* startError) {
    std::unique_ptr<LaunchRecord> record;
    int error = 0;
    try {
        record.reset(new LaunchRecord{std::move(job), &completion, progress, services});
        // Until the start has succeeded, this function still owns the record: a refused start
        // frees it, and the job with it, on return.
        error = services.startCoordinator(BenchmarkThreadProc, record.get());
    } catch (const std::bad_alloc&) {
        error = ENOMEM; // the record did not fit
    }
    if (error != 0) {
        if (startError != nullptr)
            *startError = error;
        return false;
    }
    // The thread may already have freed the record, so the pointer is only given up here, not
    // followed.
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
                                           const CoordinatorServices& services, int* startError) {
    // Lives on this stack frame while the coordinator thread refers to it; wait() below holds the
    // frame until the job is delivered.
    WaitingCompletion completion;
    // Without a started thread nobody would deliver the job, so a failed launch returns before the
    // wait.
    if (!launchBenchmark(std::move(job), completion, progress, services, startError))
        return nullptr;
    return completion.wait();
}
