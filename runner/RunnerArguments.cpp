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
#include <iterator>
#include <memory>
#include <stdexcept>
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
    // The description already stands in make_usage, so returning it here as well would print it
    // twice in the help.
    std::string make_description(const CLI::App*) const override { return ""; }
};

// The options that take a whole number (findMalformedNumber), in the dialog's order of its
// boxes: the order in which their faults are reported.
using NumberMember = std::optional<std::string> RunnerOptions::*;
constexpr NumberMember numbersInBoxOrder[] = {&RunnerOptions::elements, &RunnerOptions::runs,
                                              &RunnerOptions::threads, &RunnerOptions::warmup};

// The parser, and which of its options fill which number.
struct RunnerParser {
    std::unique_ptr<CLI::App> app;
    std::vector<std::pair<NumberMember, const CLI::Option*>> numbers;

    // The option's name as messages give it ("--elements").
    std::string nameOf(NumberMember member) const {
        for (const auto& [filled, option] : numbers)
            if (filled == member)
                return option->get_name();
        throw std::logic_error("a number of numbersInBoxOrder has no option");
    }
};

// The one description of the command line: parsing, the help text, the names in messages and
// runnerOptionList() all come from it.
RunnerParser makeRunnerParser(RunnerOptions& options) {
    auto app = std::make_unique<CLI::App>(
        "Times how long this machine takes to generate every permutation of N elements,\n"
        "split over T worker threads and repeated R times, and prints the results.",
        "quorvex-run");
    app->footer(
        "Exit status: 0 done, 1 the job or its output failed, 2 refused, 3 slower than the\n"
        "baseline (--fail-if-slower). To gate a build on its speed, save a baseline on\n"
        "main, then compare each branch with it:\n"
        "  quorvex-run -n 12 -t 1 -r 9 --save --label main\n"
        "  quorvex-run -n 12 -t 1 -r 9 --baseline main --fail-if-slower 5");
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
    RunnerParser parser;
    // A number is kept as its text, checked later by findMalformedNumber and the dialog's checks.
    const auto addNumber = [&](const std::string& names, NumberMember member,
                               const std::string& description, const std::string& valueName) {
        if (std::find(std::begin(numbersInBoxOrder), std::end(numbersInBoxOrder), member) ==
            std::end(numbersInBoxOrder))
            throw std::logic_error(names + " is missing from numbersInBoxOrder");
        CLI::Option* option = app->add_option(names, options.*member, description)
                                  ->type_name(valueName)
                                  ->multi_option_policy(lastWins);
        parser.numbers.emplace_back(member, option);
    };
    addNumber("-n,--elements", &RunnerOptions::elements, "the number of elements (required)", "N");
    addNumber("-t,--threads", &RunnerOptions::threads,
              "worker threads per run (default: the processor count, " +
                  std::to_string(platform::processorCount()) + ")",
              "T");
    addNumber("-r,--runs", &RunnerOptions::runs, "the number of runs (default: 1)", "R");
    addNumber("--warmup", &RunnerOptions::warmup,
              "untimed runs before the measured ones, left out of\nevery figure (default: 0)", "K");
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
    parser.app = std::move(app);
    return parser;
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
std::string missingValueText(const CLI::App& app, const CLI::ArgumentMismatch& error) {
    const std::string_view what = error.what();
    const std::string name(what.substr(0, what.find(':')));
    if (auto text = historyMissingValueText(name))
        return *text;
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option != nullptr && option->get_expected_max() > 0)
        return name + " needs a value";
    return escapedArgument(what);
}

} // namespace

std::variant<RunnerOptions, std::string>
parseRunnerArguments(std::span<const std::string_view> arguments) {
    RunnerOptions options;
    const std::unique_ptr<CLI::App> app = makeRunnerParser(options).app;
    std::vector<std::string> afterOptions;
    auto prepared = argumentsForParser(*app, arguments, afterOptions);
    if (const auto* error = std::get_if<std::string>(&prepared))
        return *error;
    std::vector<std::string>& reversed = std::get<std::vector<std::string>>(prepared);
    std::reverse(reversed.begin(), reversed.end()); // the order this form of parse expects
    try {
        app->parse(reversed);
    } catch (const CLI::ArgumentMismatch& error) {
        return missingValueText(*app, error);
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
    return makeRunnerParser(unused).app->help();
}

std::vector<RunnerOptionInfo> runnerOptionList() {
    RunnerOptions unused;
    const RunnerParser parser = makeRunnerParser(unused);
    std::vector<RunnerOptionInfo> list;
    for (const CLI::Option* option : parser.app->get_options()) {
        RunnerOptionInfo info;
        for (const std::string& name : option->get_snames())
            info.names.push_back("-" + name);
        for (const std::string& name : option->get_lnames())
            info.names.push_back("--" + name);
        // The fewest: --compare takes two or more.
        info.values = option->get_expected_min();
        if (info.values > 0)
            info.valueName = option->get_option_text().empty() ? option->get_type_name()
                                                               : option->get_option_text();
        info.description = option->get_description();
        list.push_back(std::move(info));
    }
    return list;
}

std::optional<std::string> findMalformedNumber(const RunnerOptions& options) {
    RunnerOptions unused;
    const RunnerParser parser = makeRunnerParser(unused);
    for (const NumberMember member : numbersInBoxOrder) {
        const std::optional<std::string>& value = options.*member;
        // No box of the dialog takes the warm-ups, so no dialog check will see an empty one.
        const bool emptyAllowed = member != &RunnerOptions::warmup;
        if (!value.has_value() || (value->empty() && emptyAllowed))
            continue;
        const std::string& text = *value;
        const std::string quoted = parser.nameOf(member) + ": " + quotedArgument(text);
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
    // Signed, so that "-3" parses and can be refused as negative; for an unsigned target
    // from_chars does not accept the minus sign, and the text would be reported as not a number.
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Parsing has to use up the whole text: "12abc" stops at 'a' with no error, leaving end short
    // of the last character. An overflow would land here too, but findMalformedNumber has refused
    // it by then.
    if (error != std::errc() || end != digits.data() + digits.size())
        return "--warmup: \"" + escapedArgument(text) + "\" is not a number";
    if (number < 0)
        return "--warmup: \"" + escapedArgument(text) + "\" is negative";
    return static_cast<std::uint32_t>(number);
}
