#pragma once

#include "engine/BenchmarkJob.h"
#include "engine/Coordinator.h"
#include "engine/JobMonitor.h"
#include "engine/Launch.h"
#include "engine/ScalingSweep.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

// What the runner shows a person watching it on a terminal, on standard error; each display
// keeps to one line, rewritten in place, and erased when it is done with, whatever ended it, so
// that what follows starts on a clean line.

// N! in decimal, every digit. The number and its text are computed on a thread of their own;
// meanwhile, when showProgress, the calling thread keeps the line "Computing N!… <s> s" up to
// date from 0.3 s on. A stop signal (stopSignal holding a signal's number) abandons the work.
// nullopt when the memory ran out or the work was stopped.
std::optional<std::string> computePermutationCount(std::uint32_t n, std::ostream& err,
                                                   bool showProgress,
                                                   const std::atomic<int>* stopSignal = nullptr);

// The time left of a job, from its monitor's snapshot. Warm-ups and measured runs do the same
// work, so each counts as one run: the first measured run's share of the time so far is that of
// every warm-up before it. doneAtUs is the time from the job's start at which the snapshot's
// progress was first seen, nowUs the time from the start now: between two changes of the
// progress the time left counts down. nullopt until some progress is seen, and once the
// estimate has run out while work remains.
std::optional<std::uint64_t> jobTimeLeftUs(const JobMonitor::Snapshot& progress,
                                           std::uint64_t doneAtUs, std::uint64_t nowUs);

// The columns of the terminal on fd (TIOCGWINSZ), or 0 when it is none or does not say.
std::size_t terminalColumns(int fd);

// text cut to fit a terminal of the given columns (0: no limit), so that it never wraps: a
// terminal that wraps a line leaves its first part behind when the line is rewritten. Keeps one
// column free, since a line that fills the last one wraps on some terminals.
std::string fittedLine(std::string text, std::size_t columns);

class RunProgressLine;

// The notice that a job will be long: once its time left is known and past an hour, "This job
// would take about 1.3 years on this machine." on a line of its own, whether or not a progress
// line shows; said once for all the jobs it watches (a sweep's say it for the first long one).
class LongJobNotice final {
public:
    explicit LongJobNotice(std::ostream& err) noexcept : err_(err) {}
    // Before each job is launched; nowUs is the steady clock's time.
    void start(std::uint64_t nowUs);
    // A look at the job's monitor; line, when given and showing, is erased before the notice
    // (its next update shows it again).
    void update(const JobMonitor::Snapshot& progress, std::uint64_t nowUs,
                RunProgressLine* line = nullptr);
    bool said() const noexcept { return said_; }

private:
    std::ostream& err_;
    std::uint64_t startUs_ = 0;
    double lastDone_ = 0;
    std::uint64_t doneAtUs_ = 0;
    bool said_ = false;
};

// "Run k of R: p%, <time> elapsed, about <time> left", from the launching thread while it waits
// for the job (runRunnerJob). During the warm-ups "Warm-up w of W" takes the run's place. The
// line is cut to columns (terminalColumns of standard error) when that is known.
class RunProgressLine final {
public:
    explicit RunProgressLine(std::ostream& err, std::size_t columns = 0) noexcept
        : err_(err), columns_(columns) {}
    ~RunProgressLine(); // erases the line, if it shows one
    RunProgressLine(const RunProgressLine&) = delete;
    RunProgressLine& operator=(const RunProgressLine&) = delete;

    // Before each job is launched: its plan, and the text to go in front of the line. laterUs
    // is the estimated time of what follows the job, added to its time left; laterUnknown says
    // that something follows whose time cannot be told yet.
    void start(std::uint32_t runs, std::uint32_t warmups, std::string prefix = {},
               std::optional<std::uint64_t> laterUs = std::nullopt, bool laterUnknown = false);
    // Shows the job's state; nowUs is the steady clock's time (platform::steadyMicroseconds).
    void update(const JobMonitor::Snapshot& progress);
    void update(const JobMonitor::Snapshot& progress, std::uint64_t nowUs);
    // Erases the line, for what follows.
    void clear();

private:
    std::ostream& err_;
    std::size_t columns_;
    std::string prefix_;
    std::optional<std::uint64_t> laterUs_;
    bool laterUnknown_ = false;
    std::uint32_t runs_ = 0;
    std::uint32_t warmups_ = 0;
    std::uint64_t startUs_ = 0;
    double lastDone_ = 0;  // runs done, warm-ups included, at the last change seen
    std::uint64_t doneAtUs_ = 0;
    bool shown_ = false;
};

// A scaling sweep's progress: one line per job, rewritten in place, naming the thread count and
// the job, with the time left for the job and, once the sweep's growth can be told, for the
// whole sweep. Used on the sweep's calling thread only.
class SweepProgressLine {
public:
    SweepProgressLine(std::ostream& err, const SweepSettings& settings,
                      const std::atomic<int>* stopSignal = nullptr, std::size_t columns = 0);
    // runRunnerJob with this line showing the job's progress.
    std::unique_ptr<BenchmarkJob> runJob(std::unique_ptr<BenchmarkJob> job,
                                         LongJobNotice* notice = nullptr);
    // runScalingSweep's progress callback.
    void jobFinished(const SweepProgress& progress);
    void clear();

private:
    RunProgressLine line_;
    const std::atomic<int>* stopSignal_;
    SweepResult sofar_; // the planned thread counts and the rows finished so far
};
