#include "engine/Coordinator.h"

#include "TestNumbers.h"
#include "engine/Factorial.h"
#include "engine/Partition.h"
#include "engine/RangeWorker.h"
#include "platform/MessageQueueWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using platform::Message;
using platform::MessageQueueWindow;

namespace {

// Takes the job back from its one WM_BENCHMARK_DONE and checks that no second one follows.
std::unique_ptr<BenchmarkJob> takeDoneMessage(MessageQueueWindow& window, BenchmarkJob* job,
                                              std::chrono::milliseconds quiet) {
    const std::optional<Message> done = window.waitMessage(120s);
    EXPECT_TRUE(done.has_value()) << "no completion message";
    if (!done)
        return nullptr;
    EXPECT_EQ(*done, (Message{WM_BENCHMARK_DONE, reinterpret_cast<std::uintptr_t>(job), 0}));
    EXPECT_EQ(window.waitMessage(quiet), std::nullopt) << "a second message";
    return std::unique_ptr<BenchmarkJob>(job);
}

// End to end on the real platform: the coordinator's own thread, real workers, the headless
// main window.
TEST(BenchmarkThreadProc, PostsTheJobBackExactlyOnce) {
    struct Row {
        const char* what;
        std::uint32_t n, times, threads;
    };
    // clang-format off
    const Row rows[] = {
        {"no runs",                                   5, 0, 3},
        {"more threads than permutations",            3, 1, 8},
        {"one thread",                                7, 2, 1},
        {"several runs over several workers",         8, 3, 4},
        {"no elements",                               0, 2, 2},
        {"ten thousand workers for six permutations", 3, 1, 10000},
    };
    // clang-format on
    MessageQueueWindow window;
    platform::setMainWindow(&window);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto* job = new BenchmarkJob{.n = row.n, .times = row.times, .threads = row.threads};
        ASSERT_TRUE(platform::startThread(BenchmarkThreadProc, job));
        const std::unique_ptr<BenchmarkJob> back = takeDoneMessage(window, job, 50ms);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->failure, nullptr);
        EXPECT_EQ(back->n, row.n);
        EXPECT_EQ(back->times, row.times);
        EXPECT_EQ(back->threads, row.threads);
    }
    platform::setMainWindow(nullptr);
}

// The platform as the coordinator sees it, recorded, with refusals on request. The coordinator
// calls these on one thread (here the test's own), so plain data will do.
struct FakePlatform {
    std::uint32_t timerResult = 0;
    std::vector<std::uint32_t> clockReadings; // given out in order; the real clock after them
    int refuseEventAt = -1;                   // 0-based call that fails
    int refuseThreadAt = -1;
    bool noWindow = false;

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
    MessageQueueWindow window;
};
FakePlatform* fake = nullptr;

std::uint32_t fakeBeginTimerPeriod(std::uint32_t ms) {
    fake->timerBegins.push_back(ms);
    return fake->timerResult;
}
void fakeEndTimerPeriod(std::uint32_t ms) {
    fake->timerEnds.push_back(ms);
}
std::uint32_t fakeMillisecondClock() {
    const auto read = static_cast<std::size_t>(fake->clockReads++);
    return read < fake->clockReadings.size() ? fake->clockReadings[read]
                                             : platform::millisecondClock();
}
platform::EventHandle fakeCreateEvent() {
    if (fake->eventCalls++ == fake->refuseEventAt)
        return platform::invalidEventHandle;
    fake->liveEventsAtCreation.push_back(fake->liveEvents++);
    return platform::createEvent();
}
bool fakeStartWorker(platform::ThreadProc proc, void* parameter) {
    if (fake->threadCalls++ == fake->refuseThreadAt)
        return false;
    const auto* task = static_cast<const RangeTask*>(parameter);
    fake->startedTasks.push_back(task);
    fake->startedRanges.emplace_back(u64From(task->first), u64From(task->last));
    return startWorkerThread(proc, parameter);
}
bool fakeWaitForAll(const platform::EventHandle* events, std::size_t count) {
    fake->waitCounts.push_back(count);
    return platform::waitForAll(events, count);
}
void fakeCloseEvent(platform::EventHandle event) {
    --fake->liveEvents;
    platform::closeEvent(event);
}
platform::MainWindow* fakeMainWindow() {
    return fake->noWindow ? nullptr : &fake->window;
}
void recordRunFinished(void*, std::uint32_t runsDone) {
    fake->runsReported.push_back(runsDone);
    fake->liveEventsAtReport.push_back(fake->liveEvents);
}

class Coordinator : public testing::Test {
protected:
    void SetUp() override { fake = &platform; }
    void TearDown() override { fake = nullptr; }

    // Runs the job on this thread and takes it back from its one message.
    std::unique_ptr<BenchmarkJob> run(BenchmarkJob job) {
        job.runFinished = recordRunFinished;
        auto* owned = new BenchmarkJob(job);
        runBenchmarkJob(owned, services);
        return takeDoneMessage(platform.window, owned, 0ms);
    }

    FakePlatform platform;
    CoordinatorServices services{fakeBeginTimerPeriod, fakeEndTimerPeriod, fakeMillisecondClock,
                                 fakeCreateEvent,      fakeStartWorker,    fakeWaitForAll,
                                 fakeCloseEvent,       fakeMainWindow};
};

TEST_F(Coordinator, EveryRunReusesTheRecordsWithFreshEventsAndOneWaitForAll) {
    const auto job = run({.n = 5, .times = 3, .threads = 4});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->failure, nullptr);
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
    EXPECT_EQ(job->failure, nullptr);
    EXPECT_EQ(job->durationMs, 0x1Fu);
    EXPECT_EQ(platform.clockReads, 2);
}

TEST_F(Coordinator, NoRunsStillTimesTheFactorialAndPostsOnce) {
    platform.clockReadings = {100, 103};
    const auto job = run({.n = 9, .times = 0, .threads = 2});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->failure, nullptr);
    EXPECT_EQ(job->durationMs, 3u);
    EXPECT_EQ(platform.eventCalls, 0);
    EXPECT_TRUE(platform.runsReported.empty());
}

// A refused timer resolution means nothing was measured: no run, no clock reading, but the
// period is still ended and the job still comes back once, marked as not measured.
TEST_F(Coordinator, RefusedTimerPeriodSkipsTheJobButStillPosts) {
    platform.timerResult = 97;
    const auto job = run({.n = 5, .times = 2, .threads = 2});
    ASSERT_TRUE(job);
    EXPECT_STREQ(job->failure, "Could not set the timer resolution to 1 ms.");
    EXPECT_EQ(job->durationMs, 0u);
    EXPECT_EQ(platform.clockReads, 0);
    EXPECT_EQ(platform.eventCalls, 0);
    EXPECT_EQ(platform.timerEnds, (std::vector<std::uint32_t>{1}));
}

// An event or a worker that cannot be had ends the job at once, after a wait for exactly the
// workers already started (they read their records until they signal); every event created is
// closed, the job comes back once and is not reported as measured.
TEST_F(Coordinator, RefusedEventOrThreadEndsTheJobAfterTheStartedWorkers) {
    struct Row {
        const char* what;
        int refuseEventAt, refuseThreadAt;
        std::uint32_t times;
        const char* failure;
        std::vector<std::size_t> waitCounts;
        std::size_t started;
    };
    const char* const event = "Could not create an event.";
    const char* const thread = "Could not start a worker thread.";
    const Row rows[] = {
        {"event refused for the first worker", 0, -1, 1, event, {0}, 0},
        {"event refused inside the first run", 2, -1, 1, event, {2}, 2},
        {"event refused at the start of the second run", 4, -1, 3, event, {4, 0}, 4},
        {"thread refused for the first worker", -1, 0, 1, thread, {0}, 0},
        {"thread refused inside the first run", -1, 2, 1, thread, {2}, 2},
        {"thread refused in the last run", -1, 9, 3, thread, {4, 4, 1}, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform recorded;
        fake = &recorded;
        recorded.refuseEventAt = row.refuseEventAt;
        recorded.refuseThreadAt = row.refuseThreadAt;

        auto* job = new BenchmarkJob{
            .n = 9, .times = row.times, .threads = 4, .runFinished = recordRunFinished};
        runBenchmarkJob(job, services);
        const auto back = takeDoneMessage(recorded.window, job, 0ms);
        ASSERT_TRUE(back);
        EXPECT_STREQ(back->failure, row.failure);
        EXPECT_EQ(back->durationMs, 0u);
        EXPECT_EQ(recorded.waitCounts, row.waitCounts);
        EXPECT_EQ(recorded.startedTasks.size(), row.started);
        EXPECT_EQ(recorded.liveEvents, 0) << "an event was left open";
        EXPECT_EQ(recorded.runsReported.size(), row.waitCounts.size() - 1) << "only full runs";
        EXPECT_EQ(recorded.timerEnds, (std::vector<std::uint32_t>{1}));
    }
}

class RefusingWindow final : public platform::MainWindow {
public:
    bool postMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override {
        ++posts;
        return false;
    }
    int posts = 0;
};
RefusingWindow* refusingWindow = nullptr;
platform::MainWindow* refusingMainWindow() {
    return refusingWindow;
}

// With nobody to take the job, the coordinator is its last owner and releases it (a leak
// checker run shows it if not).
TEST_F(Coordinator, JobThatCannotBePostedIsReleased) {
    platform.noWindow = true;
    runBenchmarkJob(new BenchmarkJob{.n = 4, .times = 1, .threads = 2}, services);

    RefusingWindow window;
    refusingWindow = &window;
    CoordinatorServices refusing = services;
    refusing.mainWindow = refusingMainWindow;
    runBenchmarkJob(new BenchmarkJob{.n = 4, .times = 1, .threads = 2}, refusing);
    EXPECT_EQ(window.posts, 1);
    refusingWindow = nullptr;
}

} // namespace
