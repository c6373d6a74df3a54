#include "runner/RunnerArguments.h"

#include "inputs/TextToNumber.h"
#include "platform/Processors.h"
#include "runner/EscapedText.h"
#include "runner/HistoryCommands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::string_view usageLine =
    "Usage: quorvex-run --elements N [--threads T] [--runs R] [--warmup K] [--json]\n"
    "                   [--details] [--export-csv FILE] [--sweep [--chart FILE]]";

// CLI11's layout of the options, under our own usage line and then the description.
class RunnerHelpFormatter final : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string) const override {
        return std::string(usageLine) + "\n" + std::string(historyUsageLines) + "\n\n" +
               app->get_description() + "\n";
    }
    std::string make_description(const CLI::App*) const override { return ""; }
};

// The one description of the command line: parsing and the help text both come from it.
std::unique_ptr<CLI::App> makeRunnerParser(RunnerOptions& options) {
    auto app = std::make_unique<CLI::App>(
        "Times how long this machine takes to generate every permutation of N elements,\n"
        "split over T worker threads and repeated R times, and prints the results.",
        "quorvex-run");
    app->formatter(std::make_shared<RunnerHelpFormatter>());
    app->get_formatter()->column_width(22);
    // Help is an ordinary flag, read after the parse, so that an unknown option given with it is
    // still reported.
    app->set_help_flag();
    app->add_flag("-h,--help", options.help, "print this help");
    app->add_flag("--version", options.version, "print the program's version");
    // Unknown options and stray words stay behind, so that they are reported in our words.
    app->allow_extras();
    const auto lastWins = CLI::MultiOptionPolicy::TakeLast;
    app->add_option("-n,--elements", options.elements, "the number of elements (required)")
        ->type_name("N")
        ->multi_option_policy(lastWins);
    app->add_option("-t,--threads", options.threads,
                    "worker threads per run (default: the processor count, " +
                        std::to_string(platform::processorCount()) + ")")
        ->type_name("T")
        ->multi_option_policy(lastWins);
    app->add_option("-r,--runs", options.runs, "the number of runs (default: 1)")
        ->type_name("R")
        ->multi_option_policy(lastWins);
    app->add_option("--warmup", options.warmup,
                    "untimed runs before the measured ones, left out of\nevery figure (default: 0)")
        ->type_name("K")
        ->multi_option_policy(lastWins);
    app->add_flag("--json", options.json,
                  "print one JSON object instead of the results text,\nwith the runs, the workers, "
                  "the statistics and the\nmachine");
    app->add_flag("--details", options.details,
                  "after the results text: the runs, their statistics,\nper-thread fairness, the "
                  "machine and a warning when\nthe runs varied");
    app->add_option("--export-csv", options.exportCsv,
                    "write one CSV line per run (with --sweep: per\nthread count) to FILE")
        ->type_name("FILE")
        ->multi_option_policy(lastWins);
    app->add_flag("--sweep", options.sweep,
                  "run the job at 1, 2, 4, ... threads below T and at T,\nR runs each, and print "
                  "the median time, speedup,\nefficiency and permutations per second");
    app->add_option("--chart", options.chart,
                    "with --sweep: draw the speedup against threads into\nFILE, a .png or .svg")
        ->type_name("FILE")
        ->multi_option_policy(lastWins);
    addHistoryOptions(*app, options.history);
    return app;
}

// The arguments as the parser takes them, or a usage error. A flag given a value ("--json=0")
// is refused, since CLI11 would read it as the flag's state. "--threads=" names an empty value,
// as an empty box would be; CLI11 takes it for a missing one, so it is passed on as "--threads"
// "". The first "--" ends the options: what follows is left for the check of stray arguments.
std::variant<std::vector<std::string>, std::string>
argumentsForParser(const CLI::App& app, std::span<const std::string_view> arguments,
                   std::vector<std::string>& afterOptions) {
    std::vector<std::string> prepared;
    prepared.reserve(arguments.size() + 1);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--") {
            afterOptions.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                arguments.end());
            break;
        }
        const std::size_t equals = argument.find('=');
        if (argument.starts_with("--") && equals != std::string_view::npos) {
            const std::string name(argument.substr(0, equals));
            const CLI::Option* option = app.get_option_no_throw(name);
            if (option != nullptr && option->get_expected_max() == 0)
                return name + " takes no value";
            if (equals == argument.size() - 1 && argument.size() > 3) {
                prepared.push_back(name);
                prepared.emplace_back();
                continue;
            }
        }
        prepared.emplace_back(argument);
    }
    return prepared;
}

// "--elements: 1 required N missing" names the option before the colon.
std::string missingValueText(const CLI::ArgumentMismatch& error) {
    const std::string_view what = error.what();
    const std::string_view name = what.substr(0, what.find(':'));
    for (const std::string_view known :
         {"--elements", "--threads", "--runs", "--warmup", "--export-csv", "--chart"})
        if (name == known)
            return std::string(name) + " needs a value";
    if (auto text = historyMissingValueText(name))
        return *text;
    return escapedArgument(what);
}

} // namespace

std::variant<RunnerOptions, std::string>
parseRunnerArguments(std::span<const std::string_view> arguments) {
    RunnerOptions options;
    const std::unique_ptr<CLI::App> app = makeRunnerParser(options);
    std::vector<std::string> afterOptions;
    auto prepared = argumentsForParser(*app, arguments, afterOptions);
    if (const auto* error = std::get_if<std::string>(&prepared))
        return *error;
    std::vector<std::string>& reversed = std::get<std::vector<std::string>>(prepared);
    std::reverse(reversed.begin(), reversed.end()); // the order this form of parse expects
    try {
        app->parse(reversed);
    } catch (const CLI::ArgumentMismatch& error) {
        return missingValueText(error);
    } catch (const CLI::ParseError& error) {
        return escapedArgument(error.what());
    }
    const std::vector<std::string> left = app->remaining();
    if (!left.empty()) {
        const std::string& first = left.front();
        return (first.starts_with("-") ? "unknown option \"" : "unexpected argument \"") +
               escapedArgument(first) + "\"";
    }
    if (!afterOptions.empty())
        return "unexpected argument \"" + escapedArgument(afterOptions.front()) + "\"";
    if (options.help || options.version)
        return options; // nothing else matters
    if (options.chart && !options.sweep)
        return std::string("--chart needs --sweep");
    if (auto refusal = historyOptionsRefusal(options))
        return *refusal;
    return options;
}

std::string_view runnerUsageLine() {
    return usageLine;
}

std::string runnerHelpText() {
    RunnerOptions unused;
    return makeRunnerParser(unused)->help();
}

std::optional<std::string> findMalformedNumber(const RunnerOptions& options) {
    const std::pair<std::string_view, const std::optional<std::string>*> values[] = {
        {"--elements", &options.elements},
        {"--runs", &options.runs},
        {"--threads", &options.threads},
        {"--warmup", &options.warmup}};
    for (const auto& [name, value] : values) {
        // No box of the dialog takes the warm-ups, so no dialog check will see an empty one.
        const bool emptyAllowed = name != "--warmup";
        if (!value->has_value() || ((*value)->empty() && emptyAllowed))
            continue;
        const std::string& text = **value;
        const std::string quoted = std::string(name) + ": \"" + escapedArgument(text) + "\"";
        if (!isPlainInteger(text))
            return quoted + " is not a number";
        // from_chars takes no '+', which isPlainInteger allows.
        const std::string_view digits =
            text.front() == '+' ? std::string_view(text).substr(1) : std::string_view(text);
        std::int32_t number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc::result_out_of_range)
            return quoted + " is outside the 32-bit range (-2147483648 to 2147483647)";
    }
    return std::nullopt;
}

std::variant<std::uint32_t, std::string> warmupCount(const RunnerOptions& options) {
    if (!options.warmup)
        return std::uint32_t{0};
    const std::string& text = *options.warmup;
    const std::string_view digits =
        text.starts_with('+') ? std::string_view(text).substr(1) : std::string_view(text);
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return "--warmup: \"" + escapedArgument(text) + "\" is not a number";
    if (number < 0)
        return "--warmup: \"" + escapedArgument(text) + "\" is negative";
    return static_cast<std::uint32_t>(number);
}
