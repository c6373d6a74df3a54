#include "runner/RunnerCommand.h"

#include "app/core/FindInputs.h"
#include "app/core/FindMessages.h"
#include "engine/FactorialSize.h"
#include "engine/Launch.h"
#include "platform/Memory.h"
#include "platform/Processors.h"
#include "runner/Progress.h"
#include "runner/RunnerReport.h"

#include <memory>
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
    if (const auto error = findMalformedNumber(options))
        return refuse(err, *error);

    const auto processors = static_cast<std::int32_t>(platform::processorCount());
    FindInputs inputs;
    if (const auto refusal = checkFindInputs(ArgumentInputs(options), processors, inputs))
        return refuse(err, refusal->message);

    const auto n = static_cast<std::uint32_t>(inputs.elements);
    if (const auto refusal = factorialSizeRefusal(n, platform::availableMemoryBytes()))
        return refuse(err, *refusal);
    const std::optional<std::string> permutations = computePermutationCount(n, err, showProgress);
    if (!permutations)
        return fail(err, jobFailureText(outOfMemoryFailure));

    auto job = std::make_unique<BenchmarkJob>();
    job->n = n;
    job->threads = static_cast<std::uint32_t>(inputs.threads);
    job->times = static_cast<std::uint32_t>(inputs.times);
    RunProgressLine progress(err);
    if (showProgress)
        progress.start(job->times);
    const std::unique_ptr<BenchmarkJob> done =
        runBenchmark(std::move(job), showProgress ? &progress : nullptr);
    if (showProgress)
        progress.finish();

    if (!done)
        return fail(err, jobThreadRefusedMessage);
    if (done->failure != nullptr)
        return fail(err, jobFailureText(done->failure));
    out << runnerReport(*done, options, processors, *permutations);
    return finishOutput(out, err);
}
