/*
 * Computes N! as text on a second thread while the caller polls it, and keeps a single terminal
 * line up to date while jobs run. The estimates rest on one pair of values, the furthest progress
 * seen and the time it was first seen, from which jobTimeLeftUs() extrapolates. RunProgressLine
 * and LongJobNotice each hold such a pair, so start() has to come before the updates of each job.
 * SweepProgressLine reuses one line for successive jobs and relies on jobFinished() between them
 * to know which job is next.
 */
#include "runner/Progress.h"

#include "bignum/BigInteger.h"
#include "bignum/DecimalText.h"
#include "engine/Factorial.h"
#include "engine/ProgressEstimate.h"
#include "platform/Clock.h"
#include "report/Format.h"
#include "runner/RunnerJob.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include <sys/ioctl.h>

using namespace std::chrono_literals;

namespace {

// N! and its text on a thread of its own. Destroying it abandons the factorial and joins.
class CountComputation {
public:
    // The thread starts in the body, once all the members that compute() uses have been built.
    explicit CountComputation(std::uint32_t n) : n_(n) {
        try {
            thread_ = std::thread(&CountComputation::compute, this);
        } catch (const std::exception&) {
            // finished_ is then set before the constructor returns, so the first wait succeeds at
            // once.
            compute(); // no thread to be had: compute right here, without progress
        }
    }
    ~CountComputation() {
        // Must precede the join, which would otherwise last until the whole factorial is done. The
        // join itself is needed because compute() uses this object's members.
        cancel_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    CountComputation(const CountComputation&) = delete;
    CountComputation& operator=(const CountComputation&) = delete;

    void wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers both a computation that finished before the wait began and a
        // spurious wake-up.
        finishedChanged_.wait(lock, [this] { return finished_; });
    }

    // True once the computation has finished; waits up to timeout for that.
    bool waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return finishedChanged_.wait_for(lock, timeout, [this] { return finished_; });
    }

    // Blocks until the thread ends, so callers wait for finished_ first. After the join nothing
    // else touches text_, which is why no lock is taken. Call it once, as the text is moved out;
    // nullopt means the factorial was given up or memory ran out.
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
                text = bignum::toDecimalString(total, cancel_);
        } catch (const std::bad_alloc&) {
            // reported as no text
        }
        // Only the publishing is locked. Holding the mutex during the computation would keep
        // waitFor() from returning at its timeout.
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
                                                   bool showProgress,
                                                   const std::atomic<int>* stopSignal) {
    CountComputation computation(n);
    const auto stopped = [stopSignal] { return stopSignal != nullptr && stopSignal->load() != 0; };
    // With nothing to show and no signal to watch, one blocking wait replaces the polling.
    if (!showProgress && stopSignal == nullptr) {
        computation.wait();
        return computation.take();
    }
    // Quick counts stay silent; from 0.3 s on the line shows the whole seconds so far.
    const auto start = std::chrono::steady_clock::now();
    // -1 means no line has been written yet; it lets second 0 be shown and later tells whether
    // there is a line to erase.
    long shownSeconds = -1;
    bool finished = false;
    // The wait comes first, so a count that is ready is returned even if the stop signal has
    // arrived too. A stop is noticed within about 100 ms.
    while (!(finished = computation.waitFor(100ms)) && !stopped()) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const long seconds =
            static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
        // Polls at 0.1 s and 0.2 s write nothing, the one at about 0.3 s writes "0 s", and the
        // next write comes at 1 s. The text never gets shorter, so "\r" alone is enough to
        // overwrite it.
        if (showProgress && elapsed >= 300ms && seconds != shownSeconds) {
            err << "\rComputing N!\u2026 " << seconds << " s" << std::flush;
            shownSeconds = seconds;
        }
    }
    if (shownSeconds >= 0)
        err << "\r\033[K" << std::flush; // erase the line for what follows
    if (!finished)
        return std::nullopt; // stopped: the computation is abandoned as it ends
    return computation.take();
}

// 0 means the width is unknown, for instance when fd is no terminal; fittedLine() then leaves the
// text uncut.
std::size_t terminalColumns(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

std::string fittedLine(std::string text, std::size_t columns) {
    if (columns == 0)
        return text;
    // The last column stays free so that the cursor does not wrap to the next row, where "\r"
    // could no longer return to the start of this line. 80 columns leave room for 79 characters.
    const std::size_t room = columns - 1;
    // The line's texts are ASCII but for the ellipsis; a cut never splits a UTF-8 character.
    std::size_t shown = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        // Steps over one whole character: bytes of the form 10xxxxxx continue the one before, so a
        // three-byte ellipsis moves next by 3 but counts as one column.
        std::size_t next = end + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        if (shown == room)
            break;
        ++shown;
        end = next;
    }
    text.resize(end);
    return text;
}

// Scales the time taken so far to the whole job, counting a warm-up like a run. Both times are
// measured from the job's start. With 10 runs, 2.5 of them done at 5 s, the job is expected to
// take 20 s; asked at 6 s, the answer is 14 s.
std::optional<std::uint64_t> jobTimeLeftUs(const JobMonitor::Snapshot& progress,
                                           std::uint64_t doneAtUs, std::uint64_t nowUs) {
    const double total = static_cast<double>(progress.warmups) + progress.runs;
    const double done = static_cast<double>(progress.warmupsDone) + progress.runsDone +
                        progress.runFraction;
    if (done <= 0 || total <= 0)
        return std::nullopt;
    if (done >= total)
        return 0;
    const double expectedUs = static_cast<double>(doneAtUs) * total / done;
    // This also keeps the unsigned subtraction below from wrapping round.
    if (expectedUs <= static_cast<double>(nowUs))
        return std::nullopt; // slower than it went so far: no figure is better than a wrong one
    // A job of a large N outlasts any count of microseconds: the figure stops at the top.
    constexpr double topUs = 1.8e19; // just below 2^64
    // Converting a double beyond the range of uint64_t is undefined, so the cap has to come before
    // the cast.
    if (expectedUs >= topUs)
        return static_cast<std::uint64_t>(topUs) - nowUs;
    return static_cast<std::uint64_t>(expectedUs) - nowUs;
}

// said_ is not reset here, so an object that has given its notice stays silent for the jobs that
// follow.
void LongJobNotice::start(std::uint64_t nowUs) {
    startUs_ = nowUs;
    lastDone_ = 0;
    doneAtUs_ = 0;
}

void LongJobNotice::update(const JobMonitor::Snapshot& progress, std::uint64_t nowUs,
                           RunProgressLine* line) {
    if (said_)
        return;
    const std::uint64_t elapsedUs = nowUs > startUs_ ? nowUs - startUs_ : 0;
    const double done =
        static_cast<double>(progress.warmupsDone) + progress.runsDone + progress.runFraction;
    // The time is recorded only when progress grows. While it stands still, the expected total
    // stays fixed instead of growing with every update.
    if (done > lastDone_) {
        lastDone_ = done;
        doneAtUs_ = elapsedUs;
    }
    JobMonitor::Snapshot seen = progress;
    // Makes jobTimeLeftUs() arrive at lastDone_ again: with lastDone_ 2.5, one warm-up and one run
    // done, the fraction becomes 0.5.
    seen.runFraction = lastDone_ - progress.warmupsDone - progress.runsDone;
    const auto leftUs = jobTimeLeftUs(seen, doneAtUs_, elapsedUs);
    if (!leftUs || *leftUs <= longJobThresholdUs)
        return;
    // The notice would otherwise be written onto the end of the progress line.
    if (line != nullptr)
        line->clear();
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // The notice gives the length of the whole job, not the time left; the sum stops at the
    // largest value instead of overflowing.
    const std::uint64_t totalUs = *leftUs > top - elapsedUs ? top : *leftUs + elapsedUs;
    err_ << longJobText(totalUs) << '\n' << std::flush;
    said_ = true;
}

RunProgressLine::~RunProgressLine() {
    clear();
}

// laterUs is the time expected for the jobs after this one, and laterUnknown says that there are
// such jobs but no estimate for them. The line is drawn at once, before the job reports anything.
void RunProgressLine::start(std::uint32_t runs, std::uint32_t warmups, std::string prefix,
                            std::optional<std::uint64_t> laterUs, bool laterUnknown) {
    prefix_ = std::move(prefix);
    laterUs_ = laterUs;
    laterUnknown_ = laterUnknown;
    runs_ = runs;
    warmups_ = warmups;
    startUs_ = platform::steadyMicroseconds();
    lastDone_ = 0;
    doneAtUs_ = 0;
    update(JobMonitor::Snapshot{}, startUs_);
}

void RunProgressLine::update(const JobMonitor::Snapshot& progress) {
    update(progress, platform::steadyMicroseconds());
}

void RunProgressLine::update(const JobMonitor::Snapshot& progress, std::uint64_t nowUs) {
    JobMonitor::Snapshot s = progress;
    if (s.runs == 0 && s.warmups == 0) { // the job has not begun its runs: its plan, then
        s.runs = runs_;
        s.warmups = warmups_;
    }
    const std::uint64_t elapsedUs = nowUs > startUs_ ? nowUs - startUs_ : 0;
    const double done = static_cast<double>(s.warmupsDone) + s.runsDone + s.runFraction;
    // Progress that falls back is ignored, so the percentage does not shrink while the job's
    // totals stay the same.
    if (done > lastDone_) {
        lastDone_ = done;
        doneAtUs_ = elapsedUs;
    }
    // The estimate goes by the progress as it was when first seen, and counts down from there.
    s.runFraction = lastDone_ - s.warmupsDone - s.runsDone;
    const double total = static_cast<double>(s.warmups) + s.runs;

    std::string text = prefix_;
    if (s.warmupsDone < s.warmups)
        text += "Warm-up " + std::to_string(s.warmupsDone + 1) + " of " + std::to_string(s.warmups);
    else
        text += "Run " + std::to_string(std::min(s.runsDone + 1, s.runs)) + " of " +
                std::to_string(s.runs);
    // Warm-ups count here as well: 1 warm-up done and 4 runs to go is 20%. A plan with nothing in
    // it shows as 100%.
    text += " (" + percentText(total > 0 ? lastDone_ / total : 1, 0) + "), " +
            durationText(elapsedUs) + " elapsed";
    if (const auto leftUs = jobTimeLeftUs(s, doneAtUs_, elapsedUs)) {
        // A known later time is added to this job's, so 20 s here and 40 s later are shown as one
        // figure of 60 s. Without an estimate for the later jobs, the text limits itself to this
        // job.
        if (laterUs_)
            text += ", about " + durationText(*leftUs + *laterUs_) + " left";
        else if (laterUnknown_)
            text += ", about " + durationText(*leftUs) + " left for this job";
        else if (*leftUs > 0)
            text += ", about " + durationText(*leftUs) + " left";
    }
    err_ << '\r' << fittedLine(std::move(text), columns_) << "\033[K"
         << std::flush; // erase what a longer line left behind
    shown_ = true;
}

// Without a line on the terminal nothing is written, so repeated calls are harmless to other
// output.
void RunProgressLine::clear() {
    if (!shown_)
        return;
    err_ << "\r\033[K" << std::flush;
    shown_ = false;
}

SweepProgressLine::SweepProgressLine(std::ostream& err, const SweepSettings& settings,
                                     const std::atomic<int>* stopSignal, std::size_t columns)
    : line_(err, columns), stopSignal_(stopSignal) {
    sofar_ = planScalingSweep(settings);
}

// Jobs have to come in the order of the planned thread counts, because the number of finished rows
// serves as this job's index. That index must lie within threadCounts, or the erase below is
// undefined.
std::unique_ptr<BenchmarkJob> SweepProgressLine::runJob(std::unique_ptr<BenchmarkJob> job,
                                                        LongJobNotice* notice) {
    const std::size_t index = sofar_.rows.size();
    // The jobs after this one, once the sweep's growth can be told.
    SweepResult later = sofar_;
    // Takes the job about to run out of the copy, so its time is not counted among the later ones.
    // With counts 1, 2, 4, 8 and one row finished, index 1 removes the 2 and leaves 4 and 8 to
    // come.
    later.threadCounts.erase(later.threadCounts.begin() + static_cast<std::ptrdiff_t>(index));
    const std::optional<std::uint64_t> laterUs = sweepRemainingUs(later);
    const bool more = index + 1 < sofar_.threadCounts.size();
    const std::string prefix =
        std::to_string(job->threads) + (job->threads == 1 ? " thread" : " threads") + " (job " +
        std::to_string(index + 1) + " of " + std::to_string(sofar_.threadCounts.size()) + "): ";
    // The last job passes neither an estimate nor the unknown mark. The job's fields are read
    // here, before its ownership moves to runRunnerJob().
    line_.start(job->times, job->warmups, prefix, more ? laterUs : std::nullopt,
                more && !laterUs);
    return runRunnerJob(std::move(job), &line_, stopSignal_, notice);
}

// The row is copied, which moves the next runJob() on to the following thread count and gives its
// estimate one more measurement. Progress without a row leaves the index where it was.
void SweepProgressLine::jobFinished(const SweepProgress& progress) {
    if (progress.row != nullptr)
        sofar_.rows.push_back(*progress.row);
}

void SweepProgressLine::clear() {
    line_.clear();
}
