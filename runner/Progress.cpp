/*
 * Keeps one terminal line up to date during long work: the computation of N!, the runs of a job
 * and the jobs of a sweep. The factorial runs on its own thread while the caller polls it and
 * redraws the seconds. For runs, start sets the clock, runFinished measures from the previous call
 * and estimates the time left, and finish ends the line. The sweep's line wraps that of a job and
 * adds the estimated time of the jobs still to come, so its calls must alternate: runJob, then
 * jobFinished.
 */
#include "runner/Progress.h"

#include "app/core/CountText.h"
#include "app/report/Format.h"
#include "bignum/BigInteger.h"
#include "engine/Factorial.h"
#include "engine/ProgressEstimate.h"
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

// N! and its text on a thread of its own. Destroying it abandons the factorial and joins.
class CountComputation {
public:
    explicit CountComputation(std::uint32_t n) : n_(n) {
        try {
            // Started in the body, when the members that compute uses already exist.
            thread_ = std::thread(&CountComputation::compute, this);
        } catch (const std::exception&) {
            // compute sets finished_ before it returns, so wait and waitFor then return at once
            // and take has no thread to join.
            compute(); // no thread to be had: compute right here, without progress
        }
    }
    ~CountComputation() {
        // Set before the join; otherwise leaving early would wait for the whole factorial.
        cancel_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // The thread holds a pointer to this object, so it must not be copied.
    CountComputation(const CountComputation&) = delete;
    CountComputation& operator=(const CountComputation&) = delete;

    void wait() {
        std::unique_lock lock(mutex_);
        finishedChanged_.wait(lock, [this] { return finished_; });
    }

    // True once the computation has finished; waits up to timeout for that.
    bool waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return finishedChanged_.wait_for(lock, timeout, [this] { return finished_; });
    }

    // Gives nullopt if memory ran out or the factorial was abandoned. It moves the text out, so
    // call it once; called before the end, it blocks in join.
    std::optional<std::string> take() {
        if (thread_.joinable())
            thread_.join();
        return std::move(text_);
    }

private:
    void compute() {
        std::optional<std::string> text;
        try {
            bignum::BigInteger total;
            if (factorial(total, n_, cancel_))
                text = decimalText(total);
        } catch (const std::bad_alloc&) {
            // reported as no text
        }
        // The long computation above runs without the lock, so waitFor can time out meanwhile.
        // Only handing over the text and the flag needs it.
        const std::lock_guard lock(mutex_);
        text_ = std::move(text);
        finished_ = true;
        finishedChanged_.notify_all();
    }

    const std::uint32_t n_;
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::condition_variable finishedChanged_;
    bool finished_ = false;
    std::optional<std::string> text_;
    std::thread thread_;
};

} // namespace

std::optional<std::string> computePermutationCount(std::uint32_t n, std::ostream& err,
                                                   bool showProgress) {
    CountComputation computation(n);
    if (!showProgress) {
        computation.wait();
        return computation.take();
    }
    // Quick counts stay silent; from 0.3 s on the line shows the whole seconds so far.
    const auto start = std::chrono::steady_clock::now();
    // -1 differs from second 0, so "0 s" is shown too, and it later tells whether a line was
    // written at all.
    long shownSeconds = -1;
    while (!computation.waitFor(100ms)) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const long seconds =
            static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
        // Polling every 100 ms notices the end quickly, but the line is redrawn only when the
        // second changes: first at about 0.3 s with "0 s", then at 1 s.
        if (elapsed >= 300ms && seconds != shownSeconds) {
            err << "\rComputing N!\u2026 " << seconds << " s" << std::flush;
            shownSeconds = seconds;
        }
    }
    if (shownSeconds >= 0)
        err << "\r\033[K" << std::flush; // erase the line for what follows
    return computation.take();
}

namespace {

// A run's time on a progress line: milliseconds while they are short, then as durationText.
std::string runTimeText(std::uint64_t microseconds) {
    // 9,999,999 microseconds are still shown in milliseconds; from 10,000,000 on durationText
    // takes over.
    if (microseconds < 10'000'000)
        return millisecondsText(static_cast<double>(microseconds)) + " ms";
    return durationText(microseconds);
}

} // namespace

// Call it right before the job runs, since the first run is timed from here. laterUs is the time
// expected for the jobs after this one, and leftUs the estimate to show until a run has finished.
void RunProgressLine::start(std::uint32_t runs, std::uint32_t warmups, std::string prefix,
                            std::optional<std::uint64_t> laterUs,
                            std::optional<std::uint64_t> leftUs) {
    prefix_ = std::move(prefix);
    laterUs_ = laterUs;
    warmups_ = warmups;
    startUs_ = platform::steadyMicroseconds();
    lastUs_ = startUs_;
    measuredUs_ = 0;
    show(0, runs, std::nullopt, leftUs);
}

void RunProgressLine::runFinished(std::uint32_t runsDone, std::uint32_t runs) {
    const std::uint64_t now = platform::steadyMicroseconds();
    std::uint64_t runUs = now - lastUs_;
    // The first interval also holds the warm-ups, so it is shared out evenly: 3 warm-ups and a run
    // in 8 s count as 2 s for the run. Undivided, it would inflate the estimate.
    if (runsDone == 1)
        runUs /= std::uint64_t{warmups_} + 1; // the warm-ups ran in that time too
    lastUs_ = now;
    measuredUs_ += runUs;
    std::optional<std::uint64_t> leftUs = jobRemainingUs(measuredUs_, runsDone, runs);
    // With 4 s left in this job and 30 s in later ones, the line says about 34 s.
    if (leftUs && laterUs_)
        *leftUs += *laterUs_;
    show(runsDone, runs, runUs, leftUs);
}

void RunProgressLine::show(std::uint32_t runsDone, std::uint32_t runs,
                           std::optional<std::uint64_t> lastRunUs,
                           std::optional<std::uint64_t> leftUs) {
    err_ << '\r' << prefix_ << "Runs finished: " << runsDone << " of " << runs;
    // Warm-ups are mentioned only until the first run has finished, because they precede it.
    if (runsDone == 0 && warmups_ > 0)
        err_ << " (" << warmups_ << (warmups_ == 1 ? " warm-up" : " warm-ups") << " first)";
    if (lastRunUs)
        err_ << ", last run " << runTimeText(*lastRunUs);
    // After a job's last run the time left is shown only if later jobs still have some; a single
    // job would otherwise end with a pointless estimate.
    if (leftUs && (runsDone < runs || laterUs_.value_or(0) > 0))
        err_ << ", about " << durationText(*leftUs) << " left";
    err_ << "\033[K" << std::flush; // erase what a longer line left behind
}

void RunProgressLine::finish() {
    err_ << '\n';
}

SweepProgressLine::SweepProgressLine(std::ostream& err, const SweepSettings& settings)
    : line_(err) {
    // Starts from the plan; jobFinished adds the rows, and the estimates are drawn from both.
    sofar_ = planScalingSweep(settings);
}

std::unique_ptr<BenchmarkJob> SweepProgressLine::runJob(std::unique_ptr<BenchmarkJob> job) {
    // The number of finished rows is the position of this job among the thread counts, so
    // jobFinished must have added the row of the job before.
    const std::size_t index = sofar_.rows.size();
    // The jobs after this one: the estimate for all that are left, less this one's share.
    const std::optional<std::uint64_t> allLeft = sweepRemainingUs(sofar_);
    std::optional<std::uint64_t> laterUs;
    if (allLeft) {
        // Works on a copy, as the real plan must keep this count. If 60 s are left in all and 45 s
        // without this job, laterUs is 45 s.
        SweepResult withoutThis = sofar_;
        withoutThis.threadCounts.erase(withoutThis.threadCounts.begin() +
                                       static_cast<std::ptrdiff_t>(index));
        laterUs = sweepRemainingUs(withoutThis).value_or(0);
    }
    const std::string prefix =
        std::to_string(job->threads) + (job->threads == 1 ? " thread" : " threads") + " (job " +
        std::to_string(index + 1) + " of " + std::to_string(sofar_.threadCounts.size()) + "): ";
    line_.start(job->times, job->warmups, prefix, laterUs, allLeft);
    return runBenchmark(std::move(job), &line_);
}

void SweepProgressLine::jobFinished(const SweepProgress& progress) {
    // Progress without a row adds nothing, so the position stays where it is.
    if (progress.row != nullptr)
        sofar_.rows.push_back(*progress.row);
}

void SweepProgressLine::finish() {
    line_.finish();
}
