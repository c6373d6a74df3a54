#include "engine/Coordinator.h"

#include "TestNumbers.h"
#include "engine/JobMonitor.h"
#include "engine/Launch.h"
#include "engine/RangeWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Counts every completion, so that a second one shows.
class CountingCompletion final : public JobCompletion {
public:
    void jobFinished(std::unique_ptr<BenchmarkJob> job) override {
        const std::lock_guard lock(mutex_);
        ++calls_;
        job_ = std::move(job);
        changed_.notify_all();
    }

    // Takes the job of the first completion, then checks that no second one follows.
    std::unique_ptr<BenchmarkJob> takeOnly(std::chrono::milliseconds quiet) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, 120s, [this] { return calls_ > 0; }))
            << "no completion";
        std::unique_ptr<BenchmarkJob> job = std::move(job_);
        changed_.wait_for(lock, quiet, [this] { return calls_ > 1; });
        EXPECT_EQ(calls_, 1) << "more than one completion";
        return job;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    std::unique_ptr<BenchmarkJob> job_;
};

// End to end on the real platform: the coordinator's own thread, real workers.
TEST(LaunchBenchmark, HandsTheSameJobBackExactlyOnceWithItsRunTimings) {
    struct Row {
        const char* what;
        std::uint32_t n, times, threads, warmups;
    };
    // clang-format off
    const Row rows[] = {
        {"no runs",                                   5, 0, 3,     0},
        {"more threads than permutations",            3, 1, 8,     0},
        {"one thread",                                7, 2, 1,     0},
        {"several runs over several workers",         8, 3, 4,     0},
        {"warm-ups before the measured runs",         8, 2, 3,     2},
        {"no elements",                               0, 2, 2,     0},
        {"ten thousand workers for six permutations", 3, 1, 10000, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto job = std::make_unique<BenchmarkJob>(BenchmarkJob{
            .n = row.n, .times = row.times, .threads = row.threads, .warmups = row.warmups});
        const BenchmarkJob* const launched = job.get();
        CountingCompletion completion;
        ASSERT_TRUE(launchBenchmark(std::move(job), completion));
        const std::unique_ptr<BenchmarkJob> back = completion.takeOnly(50ms);
        ASSERT_TRUE(back);
        EXPECT_EQ(back.get(), launched);
        EXPECT_EQ(back->failure, JobFailure::none);
        EXPECT_EQ(back->n, row.n);
        EXPECT_EQ(back->times, row.times);
        EXPECT_EQ(back->threads, row.threads);

        // One timing per measured run, none for the warm-ups; runs never overlap.
        ASSERT_EQ(back->runTimings.size(), row.times);
        std::uint64_t previousEnd = 0;
        for (const RunTiming& run : back->runTimings) {
            ASSERT_EQ(run.workers.size(), row.threads);
            EXPECT_LE(previousEnd, run.startUs);
            EXPECT_LE(run.startUs, run.endUs);
            for (const WorkerTiming& worker : run.workers) {
                EXPECT_LE(run.startUs, worker.startUs);
                EXPECT_LE(worker.startUs, worker.endUs);
                EXPECT_LE(worker.endUs, run.endUs);
            }
            previousEnd = run.endUs;
        }
    }
}

// A stop request reaches the workers in the middle of their walks: a job far too long to finish
// comes back soon after it, stopped and without a timing, having shown its progress before.
TEST(LaunchBenchmark, StopRequestEndsTheWalksMidRun) {
    JobMonitor monitor;
    auto job = std::make_unique<BenchmarkJob>(BenchmarkJob{.n = 16, .times = 1, .threads = 2});
    job->monitor = &monitor;
    CountingCompletion completion;
    ASSERT_TRUE(launchBenchmark(std::move(job), completion));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (monitor.snapshot().runFraction == 0.0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    const double fraction = monitor.snapshot().runFraction;
    EXPECT_GT(fraction, 0.0) << "the workers reported no progress";
    EXPECT_LT(fraction, 0.01);
    monitor.requestStop();
    const std::unique_ptr<BenchmarkJob> back = completion.takeOnly(50ms);
    ASSERT_TRUE(back);
    EXPECT_STREQ(text(back->failure), "The benchmark was stopped.");
    EXPECT_TRUE(back->runTimings.empty());
    EXPECT_EQ(monitor.snapshot().runsDone, 0u);
}

TEST(RunBenchmark, WaitsForTheJob) {
    const auto back = runBenchmark(
        std::make_unique<BenchmarkJob>(BenchmarkJob{.n = 6, .times = 2, .threads = 2}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->failure, JobFailure::none);
    EXPECT_EQ(back->runTimings.size(), 2u);
}

// The platform as the coordinator sees it, recorded, with refusals and failures on request. The
// coordinator calls these on its own thread, one after the other, and the test reads them only
// after the completion, so plain data will do; only the workers' part is shared.
struct FakePlatform {
    std::uint32_t timerResult = 0;
    std::vector<std::uint32_t> clockReadings; // given out in order; the real clock after them
    int refuseEventAt = -1;                   // 0-based call that fails
    int refuseThreadAt = -1;
    int refuseThreadWith = EAGAIN; // the refusal's errno, as the system gives it
    int throwEventAt = -1; // 0-based call that throws std::bad_alloc
    int throwThreadAt = -1;
    bool throwInPartition = false;
    int cancelAtEvent = -1; // 0-based event call that sets the cancel flag
    std::atomic<bool> cancel{false};
    std::atomic<int> workerOutOfMemoryAt{-1}; // 0-based worker start that runs out of memory
    std::atomic<int> workersRun{0};
    bool stampByRange = false; // workers stamp 10 + first and 100 - first instead of walking

    std::vector<std::uint32_t> timerBegins, timerEnds;
    int clockReads = 0;
    int eventCalls = 0, threadCalls = 0;
    int liveEvents = 0;
    std::vector<int> liveEventsAtCreation;
    std::vector<const RangeTask*> startedTasks;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> startedRanges;
    std::vector<std::size_t> waitCounts;
    std::vector<std::uint32_t> runsReported;
    std::vector<int> liveEventsAtReport;
};
// What a worker thread of the fake platform starts with: the platform it records into and the
// coordinator's record.
struct WorkerStart {
    FakePlatform* platform;
    RangeTask* task;
};

// The real worker, except for the one chosen to run out of memory, or stamps that tell the
// ranges apart.
std::uint32_t fakeWorker(void* parameter) {
    const std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
    FakePlatform& fake = *start->platform;
    RangeTask& task = *start->task;
    if (fake.workersRun++ == fake.workerOutOfMemoryAt) {
        task.outOfMemory = true;
        platform::setEvent(task.doneEvent);
        return 0;
    }
    if (!fake.stampByRange)
        return RangeThreadProc(&task);
    task.startedUs = 10 + u64From(task.first);
    task.finishedUs = 100 - u64From(task.first);
    platform::setEvent(task.doneEvent);
    return 0;
}

class RecordingProgress final : public JobProgress {
public:
    RecordingProgress(FakePlatform& fake, std::uint32_t expectedRuns)
        : fake_(fake), expectedRuns_(expectedRuns) {}

    void runFinished(std::uint32_t runsDone, std::uint32_t runs) override {
        fake_.runsReported.push_back(runsDone);
        fake_.liveEventsAtReport.push_back(fake_.liveEvents);
        EXPECT_EQ(runs, expectedRuns_);
    }

private:
    FakePlatform& fake_;
    std::uint32_t expectedRuns_;
};

// The services of the recorded platform: every call lands in fake, which outlives the job.
CoordinatorServices fakeServices(FakePlatform& fake) {
    CoordinatorServices services;
    services.beginTimerPeriod = [&fake](std::uint32_t ms) {
        fake.timerBegins.push_back(ms);
        return fake.timerResult;
    };
    services.endTimerPeriod = [&fake](std::uint32_t ms) { fake.timerEnds.push_back(ms); };
    services.millisecondClock = [&fake] {
        const auto read = static_cast<std::size_t>(fake.clockReads++);
        return read < fake.clockReadings.size() ? fake.clockReadings[read]
                                                : platform::millisecondClock();
    };
    services.createEvent = [&fake] {
        const int call = fake.eventCalls++;
        if (call == fake.cancelAtEvent)
            fake.cancel = true;
        if (call == fake.refuseEventAt)
            return platform::invalidEventHandle;
        if (call == fake.throwEventAt)
            throw std::bad_alloc();
        fake.liveEventsAtCreation.push_back(fake.liveEvents++);
        return platform::createEvent();
    };
    // Starts fakeWorker in place of the worker procedure, with the platform beside the record.
    services.startWorker = [&fake](platform::ThreadProc, void* parameter) {
        const int call = fake.threadCalls++;
        if (call == fake.refuseThreadAt)
            return fake.refuseThreadWith;
        if (call == fake.throwThreadAt)
            throw std::bad_alloc();
        auto* task = static_cast<RangeTask*>(parameter);
        fake.startedTasks.push_back(task);
        fake.startedRanges.emplace_back(u64From(task->first), u64From(task->last));
        auto start = std::make_unique<WorkerStart>(WorkerStart{&fake, task});
        if (const int refused = startWorkerThread(fakeWorker, start.get()))
            return refused;
        start.release(); // the worker's now
        return 0;
    };
    services.waitForAll = [&fake](const platform::EventHandle* events, std::size_t count) {
        fake.waitCounts.push_back(count);
        return platform::waitForAll(events, count);
    };
    services.closeEvent = [&fake](platform::EventHandle event) {
        if (event == platform::invalidEventHandle)
            return;
        --fake.liveEvents;
        platform::closeEvent(event);
    };
    services.partition = [&fake](std::uint32_t n, const bignum::BigInteger& total,
                                 std::uint32_t threads, bignum::Cancellation) {
        if (fake.throwInPartition)
            throw std::bad_alloc();
        return partitionRange(n, total, threads);
    };
    return services;
}

// Launches the job on the recorded platform and takes it back from its one completion.
std::unique_ptr<BenchmarkJob> launchRecorded(BenchmarkJob job, FakePlatform& recorded) {
    if (job.cancel == nullptr)
        job.cancel = &recorded.cancel;
    RecordingProgress progress(recorded, job.times);
    CountingCompletion completion;
    EXPECT_TRUE(launchBenchmark(std::make_unique<BenchmarkJob>(std::move(job)), completion,
                                &progress, fakeServices(recorded)));
    return completion.takeOnly(0ms);
}

class Coordinator : public testing::Test {
protected:
    std::unique_ptr<BenchmarkJob> run(BenchmarkJob job) {
        return launchRecorded(std::move(job), platform);
    }

    FakePlatform platform;
};

TEST_F(Coordinator, EveryRunReusesTheRecordsWithFreshEventsAndOneWaitForAll) {
    const auto job = run({.n = 5, .times = 3, .threads = 4});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->failure, JobFailure::none);
    EXPECT_EQ(platform.timerBegins, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(platform.timerEnds, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(platform.clockReads, 2);

    // Within a run the k-th event is created while the run's k-1 earlier ones are open: the
    // events of the run before were all closed first.
    EXPECT_EQ(platform.liveEventsAtCreation,
              (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
    EXPECT_EQ(platform.liveEvents, 0);
    EXPECT_EQ(platform.waitCounts, (std::vector<std::size_t>{4, 4, 4}));
    EXPECT_EQ(platform.runsReported, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(platform.liveEventsAtReport, (std::vector<int>{0, 0, 0}));

    const std::vector<std::pair<std::uint64_t, std::uint64_t>> partition = {
        {0, 30}, {30, 60}, {60, 90}, {90, 120}};
    ASSERT_EQ(platform.startedTasks.size(), 12u);
    for (std::size_t w = 0; w < 12; ++w) {
        EXPECT_EQ(platform.startedTasks[w], platform.startedTasks[w % 4]) << "worker " << w;
        EXPECT_EQ(platform.startedRanges[w], partition[w % 4]) << "worker " << w;
    }
}

TEST_F(Coordinator, DurationIsTheWrappingDifferenceOfTwoClockReadings) {
    platform.clockReadings = {0xFFFFFFF0u, 0x0000000Fu}; // the clock wraps during the job
    const auto job = run({.n = 4, .times = 2, .threads = 3});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->failure, JobFailure::none);
    EXPECT_EQ(job->durationMs, 0x1Fu);
    EXPECT_EQ(platform.clockReads, 2);
}

// The warm-ups run between two extra readings: the job's time is the segment before them
// (factorial and partition) plus the one after (the measured runs), and only the measured runs
// are timed and reported.
TEST_F(Coordinator, WarmupsRunWithTheClockPausedAndAreNotReported) {
    platform.clockReadings = {0xFFFFFFFEu, 3, 500, 507};
    const auto job = run({.n = 5, .times = 3, .threads = 4, .warmups = 2});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->failure, JobFailure::none);
    EXPECT_EQ(platform.clockReads, 4);
    EXPECT_EQ(job->durationMs, 5u + 7u);
    EXPECT_EQ(platform.waitCounts, (std::vector<std::size_t>(5, 4)));
    EXPECT_EQ(platform.runsReported, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(job->runTimings.size(), 3u);
}

// Each run's timing comes from the workers' stamps: the workers in range order, the run from
// the earliest start to the latest finish.
TEST_F(Coordinator, RunTimingsComeFromTheWorkersStampsInRangeOrder) {
    platform.stampByRange = true;
    const auto job = run({.n = 4, .times = 2, .threads = 3}); // ranges start at 0, 8, 16
    ASSERT_TRUE(job);
    ASSERT_EQ(job->runTimings.size(), 2u);
    for (const RunTiming& timing : job->runTimings) {
        EXPECT_EQ(timing.startUs, 10u);
        EXPECT_EQ(timing.endUs, 100u);
        ASSERT_EQ(timing.workers.size(), 3u);
        const std::uint64_t expected[][2] = {{10, 100}, {18, 92}, {26, 84}};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(timing.workers[i].startUs, expected[i][0]) << "worker " << i;
            EXPECT_EQ(timing.workers[i].endUs, expected[i][1]) << "worker " << i;
        }
    }
}

TEST_F(Coordinator, NoRunsStillTimesTheFactorialAndCompletesOnce) {
    platform.clockReadings = {100, 103};
    const auto job = run({.n = 9, .times = 0, .threads = 2});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->failure, JobFailure::none);
    EXPECT_EQ(job->durationMs, 3u);
    EXPECT_EQ(platform.eventCalls, 0);
    EXPECT_TRUE(platform.runsReported.empty());
}

// A refused timer resolution means nothing was measured: no run, no clock reading, but the
// period is still ended and the job still comes back once, marked as not measured.
TEST_F(Coordinator, RefusedTimerPeriodSkipsTheJobButStillCompletes) {
    platform.timerResult = 97;
    const auto job = run({.n = 5, .times = 2, .threads = 2});
    ASSERT_TRUE(job);
    EXPECT_STREQ(text(job->failure), "Could not set the timer resolution to 1 ms.");
    EXPECT_EQ(job->durationMs, 0u);
    EXPECT_EQ(platform.clockReads, 0);
    EXPECT_EQ(platform.eventCalls, 0);
    EXPECT_EQ(platform.timerEnds, (std::vector<std::uint32_t>{1}));
}

// Whatever stops a job (an event or a worker that cannot be had, an allocation that fails in
// the coordinator or in a worker, a cancel) ends it after a wait for exactly the workers already
// started (they read their records until they signal); every event created is closed, the job
// comes back once and is not reported as measured. Four workers a run.
TEST(CoordinatorFailure, EndsTheJobAfterTheStartedWorkersWithOneCompletion) {
    enum What {
        refuseEvent,
        refuseThread,
        threadWithoutMemory,
        throwEvent,
        throwThread,
        workerOom,
        cancelAt,
        records
    };
    struct Row {
        const char* what;
        What how;
        int at;
        std::uint32_t warmups, times;
        const char* failure;
        std::vector<std::size_t> waitCounts;
        std::size_t started;
    };
    const char* const event = "Could not create an event.";
    const char* const thread = "Could not start a worker thread.";
    const char* const memory = "Not enough memory for the job.";
    const char* const cancelled = "The benchmark was cancelled.";
    // clang-format off
    const Row rows[] = {
        {"event refused for the first worker",           refuseEvent,  0, 0, 1, event,     {0},       0},
        {"event refused inside the first run",           refuseEvent,  2, 0, 1, event,     {2},       2},
        {"event refused at the start of the second run", refuseEvent,  4, 0, 3, event,     {4, 0},    4},
        {"thread refused for the first worker",          refuseThread, 0, 0, 1, thread,    {0},       0},
        {"thread refused inside the first run",          refuseThread, 2, 0, 1, thread,    {2},       2},
        {"thread refused in the last run",               refuseThread, 9, 0, 3, thread,    {4, 4, 1}, 9},
        {"thread refused in a warm-up",                  refuseThread, 1, 1, 2, thread,    {1},       1},
        {"no memory for a worker's stack",               threadWithoutMemory, 2, 0, 1, memory, {2},  2},
        {"no memory for an event",                       throwEvent,   5, 0, 2, memory,    {4, 1},    5},
        {"no memory to start a worker",                  throwThread,  2, 0, 1, memory,    {2},       2},
        {"a worker out of memory in the second run",     workerOom,    6, 0, 3, memory,    {4, 4},    8},
        {"a worker out of memory in a warm-up",          workerOom,    0, 1, 3, memory,    {4},       4},
        {"no memory for the records",                    records,      0, 0, 2, memory,    {},        0},
        {"cancelled during a warm-up",                   cancelAt,     0, 2, 3, cancelled, {4},       4},
        {"cancelled during the second measured run",     cancelAt,    8, 1, 3, cancelled, {4, 4, 4}, 12},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform recorded;
        switch (row.how) {
        case refuseEvent:
            recorded.refuseEventAt = row.at;
            break;
        case refuseThread:
            recorded.refuseThreadAt = row.at;
            break;
        case threadWithoutMemory:
            recorded.refuseThreadAt = row.at;
            recorded.refuseThreadWith = ENOMEM;
            break;
        case throwEvent:
            recorded.throwEventAt = row.at;
            break;
        case throwThread:
            recorded.throwThreadAt = row.at;
            break;
        case workerOom:
            recorded.workerOutOfMemoryAt = row.at;
            break;
        case cancelAt:
            recorded.cancelAtEvent = row.at;
            break;
        case records:
            recorded.throwInPartition = true;
            break;
        }
        const auto back = launchRecorded(
            {.n = 9, .times = row.times, .threads = 4, .warmups = row.warmups}, recorded);
        ASSERT_TRUE(back);
        EXPECT_STREQ(text(back->failure), row.failure);
        EXPECT_EQ(back->durationMs, 0u);
        EXPECT_EQ(recorded.waitCounts, row.waitCounts);
        EXPECT_EQ(recorded.startedTasks.size(), row.started);
        EXPECT_EQ(recorded.liveEvents, 0) << "an event was left open";
        const std::size_t measuredWaits =
            row.waitCounts.size() > row.warmups ? row.waitCounts.size() - row.warmups : 0;
        const std::size_t fullRuns =
            row.how == cancelAt ? measuredWaits : (measuredWaits > 0 ? measuredWaits - 1 : 0);
        EXPECT_EQ(recorded.runsReported.size(), fullRuns) << "only full measured runs";
        EXPECT_EQ(back->runTimings.size(), fullRuns);
        EXPECT_EQ(recorded.timerEnds, (std::vector<std::uint32_t>{1}));
    }
}

TEST(CoordinatorFailure, CancelledBeforeTheJobStartsNoRun) {
    FakePlatform recorded;
    recorded.cancel = true;
    const auto back = launchRecorded({.n = 9, .times = 3, .threads = 4, .warmups = 1}, recorded);
    ASSERT_TRUE(back);
    EXPECT_STREQ(text(back->failure), "The benchmark was cancelled.");
    EXPECT_EQ(recorded.eventCalls, 0);
}

// The stop request reaches the job's own N!: a job stopped before it starts ends there, before
// its partition; with its N! of 100,000 elements, it would otherwise run on to the first run.
TEST(CoordinatorFailure, StoppedBeforeTheJobEndsInItsFactorial) {
    FakePlatform recorded;
    JobMonitor monitor;
    monitor.requestStop();
    auto job = makeJob({.n = 100000, .times = 1, .threads = 2});
    job->monitor = &monitor;
    bool partitioned = false;
    CoordinatorServices services = fakeServices(recorded);
    services.partition = [&](std::uint32_t, const bignum::BigInteger&, std::uint32_t,
                             bignum::Cancellation) {
        partitioned = true;
        return std::vector<RangeTask>{};
    };
    runBenchmarkJob(*job, services);
    EXPECT_EQ(job->failure, JobFailure::stopped);
    EXPECT_FALSE(partitioned);
    EXPECT_EQ(recorded.eventCalls, 0);
}

int refuseThread(platform::ThreadProc, void*) {
    return EAGAIN;
}
int refuseThreadForMemory(platform::ThreadProc, void*) {
    return ENOMEM;
}

// A coordinator thread that the system refuses: false with the refusal's errno, the job is
// released (a leak checker run shows it if not) and the completion is never called.
TEST(LaunchBenchmark, RefusedCoordinatorThreadNeverCompletes) {
    CoordinatorServices refusing;
    refusing.startCoordinator = refuseThread;
    CountingCompletion completion;
    int startError = 0;
    EXPECT_FALSE(launchBenchmark(std::make_unique<BenchmarkJob>(), completion, nullptr, refusing,
                                 &startError));
    EXPECT_EQ(startError, EAGAIN);
    EXPECT_EQ(runBenchmark(std::make_unique<BenchmarkJob>(), nullptr, refusing), nullptr);
    refusing.startCoordinator = refuseThreadForMemory;
    EXPECT_EQ(runBenchmark(std::make_unique<BenchmarkJob>(), nullptr, refusing, &startError),
              nullptr);
    EXPECT_EQ(startError, ENOMEM);
}

TEST(LaunchBenchmark, ARefusedStartReadsAsItsCause) {
    EXPECT_STREQ(text(threadStartFailureFor(ENOMEM)), "Not enough memory for the job.");
    EXPECT_STREQ(text(threadStartFailureFor(EAGAIN)), "Could not start a worker thread.");
    EXPECT_STREQ(text(threadStartFailureFor(EINVAL)), "Could not start a worker thread.");
}

} // namespace
