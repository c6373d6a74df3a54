#pragma once

#include "engine/Coordinator.h"
#include "engine/Launch.h"
#include "engine/ScalingSweep.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

// What the runner shows a person watching it on a terminal, on standard error; each display
// keeps to one line, rewritten in place.

// N! in decimal, every digit. The number and its text are computed on a thread of their own;
// meanwhile, when showProgress, the calling thread keeps the line "Computing N!… <s> s" up to
// date from 0.3 s on, and clears it at the end. The calling thread only waits with a timeout,
// so Ctrl+C (left at its default) ends the program at once. nullopt when the memory ran out.
std::optional<std::string> computePermutationCount(std::uint32_t n, std::ostream& err,
                                                   bool showProgress);

// "Runs finished: k of R, last run <time>, about <time> left", from the coordinator thread after
// each measured run. The launching thread must not write to err while the job runs.
//
// The coordinator's progress may not look at the job, so the times shown are those between the
// calls, as a person sees them; the exact figures are in the report. The first measured run's
// start is not seen: its time is the time since start() shared out over it and the warm-ups.
class RunProgressLine final : public JobProgress {
public:
    explicit RunProgressLine(std::ostream& err) noexcept : err_(err) {}
    // Before the job is launched. prefix goes in front of the line; laterUs, when known, is the
    // estimated time of what follows the job, added to the time left, and leftUs the estimate
    // to show until the first run is done.
    void start(std::uint32_t runs, std::uint32_t warmups, std::string prefix = {},
               std::optional<std::uint64_t> laterUs = std::nullopt,
               std::optional<std::uint64_t> leftUs = std::nullopt);
    void runFinished(std::uint32_t runsDone, std::uint32_t runs) override;
    // Ends the line, leaving it on the terminal.
    void finish();

private:
    void show(std::uint32_t runsDone, std::uint32_t runs, std::optional<std::uint64_t> lastRunUs,
              std::optional<std::uint64_t> leftUs);

    std::ostream& err_;
    std::string prefix_;
    std::optional<std::uint64_t> laterUs_;
    std::uint32_t warmups_ = 0;
    std::uint64_t startUs_ = 0;
    std::uint64_t lastUs_ = 0;     // the previous call's moment
    std::uint64_t measuredUs_ = 0; // the measured runs' times so far
};

// A scaling sweep's progress: one line per job, rewritten in place, naming the thread count and
// the job, with the time left for the job and, once the first job is done, for the whole sweep.
// Used on the sweep's calling thread (runJob, jobFinished) and the coordinator thread (the
// line's runFinished), never at the same time: runJob waits for its job.
class SweepProgressLine {
public:
    SweepProgressLine(std::ostream& err, const SweepSettings& settings);
    // runBenchmark with this line as the job's progress.
    std::unique_ptr<BenchmarkJob> runJob(std::unique_ptr<BenchmarkJob> job);
    // runScalingSweep's progress callback.
    void jobFinished(const SweepProgress& progress);
    void finish();

private:
    RunProgressLine line_;
    SweepResult sofar_; // the planned thread counts and the rows finished so far
};
