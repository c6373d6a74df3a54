#include "engine/Coordinator.h"

#include "bignum/BigInteger.h"
#include "engine/Factorial.h"
#include "engine/Partition.h"
#include "engine/RangeWorker.h"

#include <vector>

using bignum::BigInteger;

namespace {

// One run: a fresh event and a worker for every record, one wait for all, the events closed.
// Returns nullptr, or what failed; the workers started before a failure are still waited for,
// because they read their records until they signal.
const char* runOnce(std::vector<RangeTask>& tasks, std::vector<platform::EventHandle>& events,
                    const CoordinatorServices& services) {
    const char* failure = nullptr;
    const auto count = static_cast<std::uint32_t>(tasks.size());
    std::uint32_t started = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const platform::EventHandle event = services.createEvent();
        if (event == platform::invalidEventHandle) {
            failure = eventCreationFailure;
            break;
        }
        tasks[i].doneEvent = event; // in the record before its worker starts
        if (!services.startWorker(RangeThreadProc, &tasks[i])) {
            services.closeEvent(event); // nobody will signal it
            failure = threadStartFailure;
            break;
        }
        events[i] = event;
        ++started;
    }
    if (!services.waitForAll(events.data(), started) && failure == nullptr)
        failure = workerWaitFailure;
    for (std::uint32_t i = 0; i < started; ++i)
        services.closeEvent(events[i]);
    return failure;
}

void measureJob(BenchmarkJob& job, const CoordinatorServices& services) {
    // The factorial and the partition are part of the measured time.
    const std::uint32_t start = services.millisecondClock();
    BigInteger total;
    factorial(total, job.n);
    std::vector<RangeTask> tasks = partitionRange(job.n, total, job.threads);
    std::vector<platform::EventHandle> events(job.threads, platform::invalidEventHandle);
    for (std::uint32_t run = 0; run < job.times; ++run) {
        job.failure = runOnce(tasks, events, services);
        if (job.failure != nullptr)
            return; // not all the work was done: there is no time to report
        if (job.runFinished != nullptr)
            job.runFinished(job.runFinishedContext, run + 1);
    }
    job.durationMs = platform::millisecondsBetween(start, services.millisecondClock());
}

} // namespace

void runBenchmarkJob(BenchmarkJob* job, const CoordinatorServices& services) {
    if (services.beginTimerPeriod(1) == 0)
        measureJob(*job, services);
    else
        job->failure = timerPeriodFailure;
    services.endTimerPeriod(1);

    platform::MainWindow* window = services.mainWindow();
    const bool posted =
        window != nullptr &&
        window->postMessage(WM_BENCHMARK_DONE, reinterpret_cast<std::uintptr_t>(job), 0);
    // From here on the job belongs to the window's thread, or, when the post did not happen,
    // still to this thread, the only one that knows it.
    if (!posted)
        delete job;
}

std::uint32_t BenchmarkThreadProc(void* parameter) {
    runBenchmarkJob(static_cast<BenchmarkJob*>(parameter), CoordinatorServices{});
    return 0;
}
