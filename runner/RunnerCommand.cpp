#include "runner/RunnerCommand.h"

#include "app/core/CountText.h"
#include "app/core/FindInputs.h"
#include "app/core/FindMessages.h"
#include "app/core/TextToNumber.h"
#include "engine/Coordinator.h"
#include "engine/Factorial.h"
#include "platform/MessageQueueWindow.h"
#include "platform/Processors.h"
#include "platform/Thread.h"

#include <memory>
#include <ostream>

using bignum::BigInteger;

namespace {

constexpr std::string_view programName = "quorvex-run";

// Posted by the coordinator's run hook: wParam is the number of runs finished so far.
constexpr std::uint32_t WM_RUN_FINISHED = WM_BENCHMARK_DONE + 1;

void writeUsage(std::ostream& out) {
    out << "Usage: quorvex-run --elements N [--threads T] [--runs R] [--json]\n"
           "\n"
           "Times how long this machine takes to generate every permutation of N elements,\n"
           "split over T worker threads and repeated R times, and prints the results.\n"
           "\n"
           "  -n, --elements N  the number of elements (required)\n"
           "  -t, --threads T   worker threads per run (default: the processor count, "
        << platform::processorCount()
        << ")\n"
           "  -r, --runs R      the number of runs (default: 1)\n"
           "      --json        print one JSON object instead of the results text\n"
           "  -h, --help        print this help\n";
}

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

// The dialog takes "12abc" as 12; the runner wants the whole argument to be the number. An
// empty value stays for the dialog's own checks, as an empty box.
std::optional<std::string> findNonNumber(const RunnerOptions& options) {
    const std::pair<std::string_view, const std::optional<std::string>*> values[] = {
        {"--elements", &options.elements},
        {"--runs", &options.runs},
        {"--threads", &options.threads}};
    for (const auto& [name, value] : values) {
        if (value->has_value() && !(*value)->empty() && !isPlainInteger(**value))
            return std::string(name) + ": \"" + **value + "\" is not a number";
    }
    return std::nullopt;
}

void reportRun(void* context, std::uint32_t runsDone) {
    static_cast<platform::MessageQueueWindow*>(context)->postMessage(WM_RUN_FINISHED, runsDone, 0);
}

std::string jsonResult(const BenchmarkJob& job, std::int32_t processors,
                       const std::string& permutations) {
    return "{\"n\":" + std::to_string(job.n) + ",\"threads\":" + std::to_string(job.threads) +
           ",\"times\":" + std::to_string(job.times) +
           ",\"processors\":" + std::to_string(processors) +
           ",\"durationMs\":" + std::to_string(job.durationMs) + ",\"permutations\":\"" +
           permutations + "\"}";
}

} // namespace

std::variant<RunnerOptions, std::string>
parseRunnerArguments(std::span<const std::string_view> arguments) {
    RunnerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "--json") {
            options.json = true;
            continue;
        }
        // --name=value or --name value / -x value.
        std::optional<std::string_view> inlineValue;
        if (const auto equals = argument.find('=');
            argument.starts_with("--") && equals != std::string_view::npos) {
            inlineValue = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        std::optional<std::string>* target = nullptr;
        std::string_view longName;
        if (argument == "-n" || argument == "--elements") {
            target = &options.elements;
            longName = "--elements";
        } else if (argument == "-t" || argument == "--threads") {
            target = &options.threads;
            longName = "--threads";
        } else if (argument == "-r" || argument == "--runs") {
            target = &options.runs;
            longName = "--runs";
        } else if (argument.starts_with("-")) {
            return "unknown option \"" + std::string(arguments[i]) + "\"";
        } else {
            return "unexpected argument \"" + std::string(argument) + "\"";
        }
        if (inlineValue) {
            *target = std::string(*inlineValue);
        } else if (i + 1 < arguments.size()) {
            *target = std::string(arguments[++i]);
        } else {
            return std::string(longName) + " needs a value";
        }
    }
    return options;
}

int runQuorvexRun(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
                  bool showProgress) {
    const auto parsed = parseRunnerArguments(arguments);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        err << programName << ": " << *error << "\nTry 'quorvex-run --help'.\n";
        return runnerInputRefused;
    }
    const RunnerOptions& options = std::get<RunnerOptions>(parsed);
    if (options.help) {
        writeUsage(out);
        return runnerSucceeded;
    }
    if (const auto error = findNonNumber(options)) {
        err << programName << ": " << *error << '\n';
        return runnerInputRefused;
    }

    const auto processors = static_cast<std::int32_t>(platform::processorCount());
    FindInputs inputs;
    if (const auto refusal = checkFindInputs(ArgumentInputs(options), processors, inputs)) {
        err << programName << ": " << refusal->message << '\n';
        return runnerInputRefused;
    }

    BigInteger total;
    factorial(total, static_cast<std::uint32_t>(inputs.elements));
    const std::string permutations = decimalText(total);

    platform::MessageQueueWindow window;
    platform::setMainWindow(&window);
    auto job = std::make_unique<BenchmarkJob>();
    job->n = static_cast<std::uint32_t>(inputs.elements);
    job->threads = static_cast<std::uint32_t>(inputs.threads);
    job->times = static_cast<std::uint32_t>(inputs.times);
    if (showProgress) {
        job->runFinished = reportRun;
        job->runFinishedContext = &window;
        err << "\rRuns finished: 0 of " << job->times << std::flush;
    }
    if (!platform::startThread(BenchmarkThreadProc, job.get())) {
        platform::setMainWindow(nullptr);
        err << (showProgress ? "\n" : "") << programName << ": "
            << jobThreadRefusedMessage << '\n';
        return runnerJobFailed;
    }
    job.release(); // the coordinator's until it posts it back

    platform::Message message;
    while ((message = window.waitMessage()).message != WM_BENCHMARK_DONE) {
        if (message.message == WM_RUN_FINISHED)
            err << "\rRuns finished: " << message.wParam << " of " << inputs.times << std::flush;
    }
    platform::setMainWindow(nullptr);
    if (showProgress)
        err << '\n';
    job.reset(reinterpret_cast<BenchmarkJob*>(message.wParam));

    if (job->failure != nullptr) {
        err << programName << ": " << jobFailureText(job->failure) << '\n';
        return runnerJobFailed;
    }
    if (options.json) {
        out << jsonResult(*job, processors, permutations) << '\n';
    } else {
        out << resultsText(resultsFieldsOf(*job, processors), permutations) << '\n';
    }
    return runnerSucceeded;
}
