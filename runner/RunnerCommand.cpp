/*
 * Runs one command line from its arguments to its exit status. runQuorvexRun parses the arguments,
 * answers help, version and history commands at once, and then passes the inputs through a chain
 * of checks, each of which can end the command before any job starts. What passes, with N! as
 * text, goes to runJob for one job or to runSweep for one job per thread count. Both run their
 * jobs under a progress line, write the report, and hand a status from step to step until the
 * history step returns the final one. The stop signal is shared by the N! computation and the
 * jobs.
 */
#include "runner/RunnerCommand.h"

#include "engine/FactorialSize.h"
#include "engine/Launch.h"
#include "inputs/FindInputs.h"
#include "inputs/FindMessages.h"
#include "platform/MachineInfo.h"
#include "platform/Memory.h"
#include "platform/Processors.h"
#include "quorvex/Version.h"
#include "runner/ArgumentInputs.h"
#include "runner/CommandMessages.h"
#include "runner/HistoryCommands.h"
#include "runner/Progress.h"
#include "runner/RunnerChart.h"
#include "runner/RunnerJob.h"
#include "runner/RunnerReport.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <ostream>

#include <unistd.h>

namespace {

// Standard output first, then the CSV file; either failing makes the run a failure.
int writeOutput(const RunnerOutput& output, const RunnerOptions& options, std::ostream& out,
                std::ostream& err) {
    out << output.out;
    const int status = finishOutput(out, err);
    // The CSV file is tried even when standard output failed; the status so far goes in with it,
    // so that the earlier failure is not forgotten.
    if (!options.exportCsv)
        return status;
    return writeResultFile(*options.exportCsv, output.csv, "CSV", err, status);
}

// Filled at the end of runQuorvexRun, once every check has passed, so runJob and runSweep use the
// values without checking them again.
struct CheckedInputs {
    std::uint32_t n = 0;
    std::uint32_t threads = 0;
    std::uint32_t times = 0;
    std::uint32_t warmups = 0;
    std::string permutations; // N!, every digit
};

// How the command is watched: a person on a terminal, and signals that ask it to stop.
struct Watch {
    bool showProgress = false;
    const std::atomic<int>* stopSignal = nullptr;
    std::size_t columns = 0; // of the terminal showing the progress; 0 when unknown
    // Without a signal to watch, the command counts as never stopped.
    bool stopped() const { return stopSignal != nullptr && stopSignal->load() != 0; }
};

int runJob(const RunnerOptions& options, const CheckedInputs& inputs, std::int32_t processors,
           std::ostream& out, std::ostream& err, const Watch& watch) {
    // The baseline is found, and a gate against another job refused, before the job runs.
    std::optional<history::ComparisonSide> baseline;
    if (options.history.baseline) {
        auto found = findBaseline(options);
        if (const auto* error = std::get_if<std::string>(&found))
            return fail(err, *error);
        baseline = std::move(std::get<history::ComparisonSide>(found));
        // Needs only N, the thread count and the options, so a mismatch costs no run time.
        if (const auto refusal = baselineRefusal(*baseline, inputs.n, inputs.threads, options))
            return refuse(err, *refusal);
    }
    auto job = makeJob({.n = inputs.n,
                        .times = inputs.times,
                        .threads = inputs.threads,
                        .warmups = inputs.warmups});
    const auto startTime = std::chrono::system_clock::now();
    std::unique_ptr<BenchmarkJob> done;
    {
        RunProgressLine progress(err, watch.columns); // erased before anything else is written
        LongJobNotice notice(err);
        // Has to come before the launch: the call below moves job away, and its run counts could
        // no longer be read.
        if (watch.showProgress)
            progress.start(job->times, job->warmups);
        done = runRunnerJob(std::move(job), watch.showProgress ? &progress : nullptr,
                            watch.stopSignal, &notice);
    }
    // A null result means there is no job to look into, so this test must precede the one that
    // reads done->failure.
    if (!done)
        return fail(err, jobThreadRefusedMessage);
    if (done->failure != JobFailure::none)
        return fail(err, jobFailureText(done->failure));
    // The job is given up to the record here; its failure had to be read before this.
    const ResultRecord record = makeResultRecord(std::move(*done), processors, inputs.permutations,
                                                 platform::collectMachineInfo(startTime));
    const RunnerOutput output = runnerReport(record, options);
    int status = writeOutput(output, options, out, err);
    if (baseline) {
        status = compareWithBaseline(*baseline, record, options, out, err, status);
        if (status == runnerInputRefused)
            return status; // jobs of different walks: nothing is kept
    }
    // Saved after the comparison, so that the baseline found by its label is the one before.
    return finishJobForHistory(record, options, err, status);
}

int runSweep(const RunnerOptions& options, const CheckedInputs& inputs, std::ostream& out,
             std::ostream& err, const Watch& watch) {
    // Declared ahead of settings, which keeps its address, and alive until the sweep has returned.
    std::atomic<bool> cancel{false}; // set once a stop signal has ended a job
    const SweepSettings settings{inputs.n,       inputs.times, inputs.warmups,
                                 inputs.threads, &cancel,      inputs.permutations};
    const auto startTime = std::chrono::system_clock::now();
    SweepResult sweep;
    {
        // Made even when no progress is shown, since the callback below calls jobFinished either
        // way; the jobs then bypass its runJob. The block ends before the report is written, which
        // erases the line.
        SweepProgressLine progress(err, settings, watch.stopSignal, watch.columns);
        LongJobNotice notice(err);
        const auto runJobOfSweep = [&](std::unique_ptr<BenchmarkJob> job) {
            std::unique_ptr<BenchmarkJob> done =
                watch.showProgress
                    ? progress.runJob(std::move(job), &notice)
                    : runRunnerJob(std::move(job), nullptr, watch.stopSignal, &notice);
            // Asks the signal, not the job's result, which may be null; a signal that arrives just
            // as a job finishes therefore sets cancel too.
            if (watch.stopped())
                cancel = true;
            return done;
        };
        sweep = runScalingSweep(settings, runJobOfSweep, [&](const SweepProgress& done) {
            progress.jobFinished(done);
        });
    }

    const platform::MachineInfo machine = platform::collectMachineInfo(startTime);
    const RunnerOutput output = runnerSweepReport(sweep, options, machine);
    int status = writeOutput(output, options, out, err);
    // A sweep cut short still shows the thread counts it finished, and says why it stopped.
    if (sweep.cancelled) {
        // Cancellation is tested first, so a stopped sweep is reported as stopped whatever its
        // failure field says. A chart is drawn only when neither applies.
        status = fail(err, jobFailureText(JobFailure::stopped));
    } else if (sweep.failure != JobFailure::none) {
        status = fail(err, jobFailureText(sweep.failure));
    } else if (options.chart) {
        if (const auto error = writeChartFile(sweep, *options.chart))
            status = fail(err, *error);
    }
    return finishSweepForHistory(sweep, options, machine, err, status);
}

} // namespace

int runQuorvexRun(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
                  bool showProgress, const std::atomic<int>* stopSignal) {
    // The width is read once, so resizing the terminal later does not change where lines are cut.
    const Watch watch{showProgress, stopSignal,
                      showProgress ? terminalColumns(STDERR_FILENO) : std::size_t{0}};
    const auto parsed = parseRunnerArguments(arguments);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        err << runnerProgramName << ": " << *error << "\nTry 'quorvex-run --help'.\n";
        return runnerInputRefused;
    }
    const RunnerOptions& options = std::get<RunnerOptions>(parsed);
    if (options.help) {
        out << runnerHelpText();
        return finishOutput(out, err);
    }
    if (options.version) {
        out << runnerProgramName << ' ' << quorvexVersionText << '\n';
        return finishOutput(out, err);
    }
    // Only a wholly empty command line gets the usage line; "--json" alone goes on to the input
    // checks.
    if (arguments.empty()) {
        // The dialog's message for the missing N, and how to give it.
        err << runnerProgramName << ": " << emptyElementsMessage << '\n'
            << runnerUsageLine() << "\nTry 'quorvex-run --help'.\n";
        return runnerInputRefused;
    }
    if (isHistoryCommand(options))
        return runHistoryCommand(options, out, err);
    // Checked before the sweep, which may run for long: "speedup.PNG" passes, "speedup" has no
    // suffix and is refused.
    if (options.chart) {
        if (!chartsAvailable())
            return refuse(err, chartsUnavailableMessage);
        if (const auto refusal = chartPathRefusal(*options.chart))
            return refuse(err, *refusal);
    }
    // Must precede checkFindInputs and warmupCount, which count on whole 32-bit numbers: "--runs
    // 3000000000" ends here, while "--warmup -1" gets through and is refused by warmupCount.
    if (const auto error = findMalformedNumber(options))
        return refuse(err, *error);

    const auto processors = static_cast<std::int32_t>(platform::processorCount());
    FindInputs inputs;
    if (const auto refusal = checkFindInputs(ArgumentInputs(options), processors, inputs))
        return refuse(err, refusal->message);
    const auto warmups = warmupCount(options);
    if (const auto* refusal = std::get_if<std::string>(&warmups))
        return refuse(err, *refusal);

    // The casts to unsigned here and below rely on checkFindInputs having accepted the values; a
    // negative one would become a huge count.
    const auto n = static_cast<std::uint32_t>(inputs.elements);
    // Read once, so both size checks judge against the same figure, and before N! is computed.
    const std::uint64_t available = platform::availableMemoryBytes();
    if (const auto refusal = factorialSizeRefusal(n, available))
        return refuse(err, *refusal);
    // A sweep's largest job has the most threads: this one.
    if (const auto refusal =
            threadCountRefusal(n, static_cast<std::uint32_t>(inputs.threads), available))
        return refuse(err, *refusal);
    std::optional<std::string> permutations =
        computePermutationCount(n, err, showProgress, stopSignal);
    // An empty result has two causes, and the signal tells them apart.
    if (!permutations)
        return fail(
            err, jobFailureText(watch.stopped() ? JobFailure::stopped : JobFailure::outOfMemory));

    const CheckedInputs checked{n, static_cast<std::uint32_t>(inputs.threads),
                                static_cast<std::uint32_t>(inputs.times),
                                std::get<std::uint32_t>(warmups), std::move(*permutations)};
    // When the handler runs, unwinding has already destroyed the progress line, so the message
    // starts on a clean line.
    try {
        return options.sweep ? runSweep(options, checked, out, err, watch)
                             : runJob(options, checked, processors, out, err, watch);
    } catch (const std::bad_alloc&) {
        // The reports hold N! and each worker's share in decimal; so does the sweep's own N!.
        return fail(err, jobFailureText(JobFailure::outOfMemory));
    }
}
