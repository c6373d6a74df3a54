/*
 * Hands one job to the engine and polls from the calling thread until it comes back. A turn of the
 * loop passes on a stop signal, waits up to 200 ms for the finished job, and otherwise gives one
 * monitor snapshot to the notice and then to the progress line. The monitor and the completion
 * live on this stack, so a launched job must have come back before the function returns.
 */
#include "runner/RunnerJob.h"

#include "engine/Coordinator.h"
#include "engine/JobMonitor.h"
#include "engine/Launch.h"
#include "engine/WaitingCompletion.h"
#include "platform/Clock.h"
#include "runner/Progress.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>

using namespace std::chrono_literals;

std::unique_ptr<BenchmarkJob> runRunnerJob(std::unique_ptr<BenchmarkJob> job, RunProgressLine* line,
                                           const std::atomic<int>* stopSignal,
                                           LongJobNotice* notice) {
    // Copied before std::move gives the job away; the ENOMEM branch below turns this copy into the
    // result.
    BenchmarkJob refused = *job; // the request, should its thread be refused
    JobMonitor monitor;          // outlives the job's run: it comes back before this returns
    job->monitor = &monitor;
    WaitingCompletion completion;
    int startError = 0;
    if (!launchBenchmark(std::move(job), completion, nullptr, {}, &startError)) {
        if (startError != ENOMEM)
            return nullptr;
        refused.failure = JobFailure::outOfMemory;
        return std::make_unique<BenchmarkJob>(std::move(refused));
    }
    if (notice != nullptr)
        notice->start(platform::steadyMicroseconds());
    for (;;) {
        // Asking does not end the loop: the job still has to come back through the completion.
        if (stopSignal != nullptr && stopSignal->load() != 0)
            monitor.requestStop();
        std::unique_ptr<BenchmarkJob> done = completion.waitFor(200ms);
        if (done) {
            done->monitor = nullptr; // gone with this call
            return done;
        }
        const JobMonitor::Snapshot snapshot = monitor.snapshot();
        const std::uint64_t nowUs = platform::steadyMicroseconds();
        if (notice != nullptr)
            notice->update(snapshot, nowUs, line);
        if (line != nullptr)
            line->update(snapshot, nowUs);
    }
}
