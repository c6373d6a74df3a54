#include "engine/Coordinator.h"

#include "bignum/BigInteger.h"
#include "engine/Factorial.h"
#include "engine/JobMonitor.h"
#include "engine/JobRanges.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <memory>
#include <new>
#include <vector>

using bignum::BigInteger;

namespace {

bool cancelRequested(const BenchmarkJob& job) {
    return job.cancel != nullptr && job.cancel->load(std::memory_order_relaxed);
}

// The value as a double, for progress shares only: infinity past the double's range.
double approximately(const BigInteger& value) {
    const bignum::BigUnsigned& magnitude = value.magnitude();
    double result = 0.0;
    for (bignum::BigUnsigned::Index i = magnitude.length(); i-- > 0;)
        result = result * 4294967296.0 + magnitude.blocks()[i];
    return result;
}

bool stopRequested(const BenchmarkJob& job) {
    return job.monitor != nullptr && job.monitor->stopRequested();
}

// What ends the job before its next run, if anything: the launcher's stop, then its cancel.
JobFailure interruption(const BenchmarkJob& job) {
    if (stopRequested(job))
        return JobFailure::stopped;
    if (cancelRequested(job))
        return JobFailure::cancelled;
    return JobFailure::none;
}

// Gives the record a fresh event and starts its worker. Returns none, or what failed; on a
// failure no worker runs on the record and its event, if any, is closed again.
JobFailure startOneWorker(RangeTask& task, const CoordinatorServices& services) {
    platform::EventHandle event = platform::invalidEventHandle;
    try {
        event = services.createEvent();
        if (event == platform::invalidEventHandle)
            return JobFailure::eventCreation;
        task.doneEvent = event; // in the record before its worker starts
        const int startError = services.startWorker(services.workerProc, &task);
        if (startError == 0)
            return JobFailure::none;
        services.closeEvent(event); // nobody will signal it
        return threadStartFailureFor(startError);
    } catch (const std::bad_alloc&) {
        // A thread start needs a little memory of its own; the failure must not leave this
        // function, since workers of this run may already be reading their records.
        services.closeEvent(event);
        return JobFailure::outOfMemory;
    }
}

// One run: a fresh event and a worker for every record, one wait for all, the events closed.
// Returns none, or what failed; the workers started before a failure are still waited for,
// because they read their records until they signal. Allocates nothing itself.
JobFailure runOnce(std::vector<RangeTask>& tasks, std::vector<platform::EventHandle>& events,
                   const CoordinatorServices& services) {
    JobFailure failure = JobFailure::none;
    const auto count = static_cast<std::uint32_t>(tasks.size());
    std::uint32_t started = 0;
    for (; started < count; ++started) {
        failure = startOneWorker(tasks[started], services);
        if (failure != JobFailure::none)
            break;
        events[started] = tasks[started].doneEvent;
    }
    if (!services.waitForAll(events.data(), started) && failure == JobFailure::none)
        failure = JobFailure::workerWait;
    for (std::uint32_t i = 0; i < started; ++i)
        services.closeEvent(events[i]);
    if (failure == JobFailure::none &&
        std::any_of(tasks.begin(), tasks.end(), [](const RangeTask& t) { return t.outOfMemory; }))
        failure = JobFailure::outOfMemory;
    // A worker that honoured the stop request left its range unfinished.
    if (failure == JobFailure::none &&
        std::any_of(tasks.begin(), tasks.end(), [](const RangeTask& t) { return t.stopped; }))
        failure = JobFailure::stopped;
    return failure;
}

// A warm-up or a measured run, unless the job is to end first. Returns none, or what ended it.
JobFailure nextRun(const BenchmarkJob& job, std::vector<RangeTask>& tasks,
                   std::vector<platform::EventHandle>& events,
                   const CoordinatorServices& services) {
    if (const JobFailure stop = interruption(job); stop != JobFailure::none)
        return stop;
    if (job.monitor != nullptr)
        job.monitor->beginRun();
    return runOnce(tasks, events, services);
}

// The run's times from the workers' own stamps, handed over with their signals.
RunTiming timingOf(const std::vector<RangeTask>& tasks) {
    RunTiming timing;
    timing.startUs = std::numeric_limits<std::uint64_t>::max();
    timing.workers.reserve(tasks.size());
    for (const RangeTask& task : tasks) {
        timing.workers.push_back(WorkerTiming{task.startedUs, task.finishedUs});
        timing.startUs = std::min(timing.startUs, task.startedUs);
        timing.endUs = std::max(timing.endUs, task.finishedUs);
    }
    if (tasks.empty())
        timing.startUs = 0;
    return timing;
}

// Returns none when every measured run was done, otherwise what stopped the job.
JobFailure measureJob(BenchmarkJob& job, const CoordinatorServices& services,
                      JobProgress* progress) {
    // The factorial and the partition are part of the measured time.
    const std::uint32_t start = services.millisecondClock();
    // N! and its partition take seconds at a large n: both read the cancel and the stop request.
    const bignum::Cancellation interrupted(
        job.cancel, job.monitor != nullptr ? &job.monitor->stopFlag() : nullptr);
    BigInteger total;
    if (!factorial(total, job.n, interrupted))
        return interruption(job);
    std::vector<RangeTask> tasks = services.partition(job.n, total, job.threads, interrupted);
    if (tasks.empty() && interruption(job) != JobFailure::none)
        return interruption(job);
    std::vector<platform::EventHandle> events(job.threads, platform::invalidEventHandle);
    if (job.monitor != nullptr) {
        job.monitor->beginJob(job.warmups, job.times, approximately(total));
        // The workers report to it and read its stop request while they walk.
        for (RangeTask& task : tasks)
            task.monitor = job.monitor;
    }

    // Warm-ups with the clock paused. Without any, the job reads the clock just twice.
    std::uint32_t elapsedBeforeWarmups = 0;
    std::uint32_t resumed = start;
    if (job.warmups > 0) {
        elapsedBeforeWarmups = platform::millisecondsBetween(start, services.millisecondClock());
        for (std::uint32_t warmup = 0; warmup < job.warmups; ++warmup) {
            if (const JobFailure failure = nextRun(job, tasks, events, services);
                failure != JobFailure::none)
                return failure;
            if (job.monitor != nullptr)
                job.monitor->runFinished(true);
        }
        resumed = services.millisecondClock();
    }

    for (std::uint32_t run = 0; run < job.times; ++run) {
        if (const JobFailure failure = nextRun(job, tasks, events, services);
            failure != JobFailure::none)
            return failure; // not all the work was done: there is no time to report
        job.runTimings.push_back(timingOf(tasks));
        if (job.monitor != nullptr)
            job.monitor->runFinished(false);
        if (progress != nullptr)
            progress->runFinished(run + 1, job.times);
    }
    job.durationMs =
        elapsedBeforeWarmups + platform::millisecondsBetween(resumed, services.millisecondClock());
    job.ranges = std::make_shared<const JobRanges>(takeRanges(std::move(total), tasks));
    return JobFailure::none;
}

} // namespace

JobFailure threadStartFailureFor(int startError) noexcept {
    return startError == ENOMEM ? JobFailure::outOfMemory : JobFailure::threadStart;
}

void runBenchmarkJob(BenchmarkJob& job, const CoordinatorServices& services,
                     JobProgress* progress) {
    if (services.beginTimerPeriod(1) != 0) {
        job.failure = JobFailure::timerPeriod;
    } else {
        try {
            job.failure = measureJob(job, services, progress);
        } catch (const std::bad_alloc&) {
            // Only from the factorial, the records, the handle array or a run's timing: no
            // worker is running then, and every event of the last run has been closed.
            job.failure = JobFailure::outOfMemory;
        }
    }
    services.endTimerPeriod(1);
}
