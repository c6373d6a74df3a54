#include "runner/RunnerCommand.h"

#include "app/core/FindInputs.h"
#include "app/core/FindMessages.h"
#include "engine/FactorialSize.h"
#include "engine/Launch.h"
#include "platform/MachineInfo.h"
#include "platform/Memory.h"
#include "platform/Processors.h"
#include "runner/EscapedText.h"
#include "runner/HistoryCommands.h"
#include "runner/Progress.h"
#include "runner/RunnerChart.h"
#include "runner/RunnerReport.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>

namespace {

constexpr std::string_view programName = "quorvex-run";

// The runner's arguments in the roles of the dialog's boxes.
class ArgumentInputs final : public FindInputSource {
public:
    explicit ArgumentInputs(const RunnerOptions& options) noexcept : options_(options) {}
    std::string elementsText() const override { return options_.elements.value_or(""); }
    std::string timesText() const override { return options_.runs.value_or("1"); }
    bool threadsFromProcessors() const override { return !options_.threads.has_value(); }
    std::string threadsText() const override { return options_.threads.value_or(""); }

private:
    const RunnerOptions& options_;
};

int refuse(std::ostream& err, std::string_view message) {
    err << programName << ": " << message << '\n';
    return runnerInputRefused;
}

int fail(std::ostream& err, std::string_view message) {
    err << programName << ": " << message << '\n';
    return runnerJobFailed;
}

// Output is buffered: only a flush tells whether it reached its place (a full disk, a closed
// standard output).
int finishOutput(std::ostream& out, std::ostream& err) {
    out.flush();
    if (!out)
        return fail(err, "could not write the results");
    return runnerSucceeded;
}

// Writes text to the file at path, replacing it; nullopt, or the reason it failed.
std::optional<std::string> writeTextFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return std::strerror(errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    int error = written ? 0 : errno;
    // fclose flushes: a full disk may show only here.
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (!written || error != 0)
        return std::strerror(error != 0 ? error : EIO);
    return std::nullopt;
}

// Standard output first, then the CSV file; either failing makes the run a failure.
int writeOutput(const RunnerOutput& output, const RunnerOptions& options, std::ostream& out,
                std::ostream& err) {
    out << output.out;
    int status = finishOutput(out, err);
    if (options.exportCsv) {
        if (const auto error = writeTextFile(*options.exportCsv, output.csv))
            status = fail(err, "could not write the CSV file \"" +
                                   escapedArgument(*options.exportCsv) + "\": " + *error);
    }
    return status;
}

struct CheckedInputs {
    std::uint32_t n = 0;
    std::uint32_t threads = 0;
    std::uint32_t times = 0;
    std::uint32_t warmups = 0;
    std::string permutations; // N!, every digit
};

int runJob(const RunnerOptions& options, const CheckedInputs& inputs, std::int32_t processors,
           std::ostream& out, std::ostream& err, bool showProgress) {
    auto job = makeJob({.n = inputs.n,
                        .times = inputs.times,
                        .threads = inputs.threads,
                        .warmups = inputs.warmups});
    const auto startTime = std::chrono::system_clock::now();
    RunProgressLine progress(err);
    if (showProgress)
        progress.start(job->times, job->warmups);
    const std::unique_ptr<BenchmarkJob> done =
        runBenchmark(std::move(job), showProgress ? &progress : nullptr);
    if (showProgress)
        progress.finish();

    if (!done)
        return fail(err, jobThreadRefusedMessage);
    if (done->failure != nullptr)
        return fail(err, jobFailureText(done->failure));
    const platform::MachineInfo machine = platform::collectMachineInfo(startTime);
    const RunnerOutput output =
        runnerReport(*done, options, processors, inputs.permutations, machine);
    return finishJobForHistory(*done, processors, machine, options, err,
                               writeOutput(output, options, out, err));
}

int runSweep(const RunnerOptions& options, const CheckedInputs& inputs, std::ostream& out,
             std::ostream& err, bool showProgress) {
    const SweepSettings settings{inputs.n,       inputs.times, inputs.warmups,
                                 inputs.threads, nullptr,      inputs.permutations};
    const auto startTime = std::chrono::system_clock::now();
    SweepResult sweep;
    if (showProgress) {
        SweepProgressLine progress(err, settings);
        sweep = runScalingSweep(
            settings,
            [&progress](std::unique_ptr<BenchmarkJob> job) {
                return progress.runJob(std::move(job));
            },
            [&progress](const SweepProgress& done) { progress.jobFinished(done); });
        progress.finish();
    } else {
        sweep = runScalingSweep(settings, [](std::unique_ptr<BenchmarkJob> job) {
            return runBenchmark(std::move(job));
        });
    }

    const RunnerOutput output =
        runnerSweepReport(sweep, options, platform::collectMachineInfo(startTime));
    int status = writeOutput(output, options, out, err);
    // A sweep cut short still shows the thread counts it finished, and says why it stopped.
    if (sweep.failure != nullptr) {
        status =
            fail(err, sweep.failure == noJobThreadFailure ? std::string(jobThreadRefusedMessage)
                                                          : jobFailureText(sweep.failure));
    } else if (options.chart) {
        if (const auto error = writeChartFile(sweep, *options.chart))
            status = fail(err, *error);
    }
    return finishSweepForHistory(sweep, options, err, status);
}

} // namespace

int runQuorvexRun(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
                  bool showProgress) {
    const auto parsed = parseRunnerArguments(arguments);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        err << programName << ": " << *error << "\nTry 'quorvex-run --help'.\n";
        return runnerInputRefused;
    }
    const RunnerOptions& options = std::get<RunnerOptions>(parsed);
    if (options.help) {
        out << runnerHelpText();
        return finishOutput(out, err);
    }
    if (isHistoryCommand(options))
        return runHistoryCommand(options, out, err);
    if (options.chart) {
        if (!chartsAvailable())
            return refuse(err, chartsUnavailableMessage);
        if (const auto refusal = chartPathRefusal(*options.chart))
            return refuse(err, *refusal);
    }
    if (const auto error = findMalformedNumber(options))
        return refuse(err, *error);

    const auto processors = static_cast<std::int32_t>(platform::processorCount());
    FindInputs inputs;
    if (const auto refusal = checkFindInputs(ArgumentInputs(options), processors, inputs))
        return refuse(err, refusal->message);
    const auto warmups = warmupCount(options);
    if (const auto* refusal = std::get_if<std::string>(&warmups))
        return refuse(err, *refusal);

    const auto n = static_cast<std::uint32_t>(inputs.elements);
    if (const auto refusal = factorialSizeRefusal(n, platform::availableMemoryBytes()))
        return refuse(err, *refusal);
    std::optional<std::string> permutations = computePermutationCount(n, err, showProgress);
    if (!permutations)
        return fail(err, jobFailureText(outOfMemoryFailure));

    const CheckedInputs checked{n, static_cast<std::uint32_t>(inputs.threads),
                                static_cast<std::uint32_t>(inputs.times),
                                std::get<std::uint32_t>(warmups), std::move(*permutations)};
    try {
        return options.sweep ? runSweep(options, checked, out, err, showProgress)
                             : runJob(options, checked, processors, out, err, showProgress);
    } catch (const std::bad_alloc&) {
        // The reports hold N! and each worker's share in decimal; so does the sweep's own N!.
        return fail(err, jobFailureText(outOfMemoryFailure));
    }
}
