/*
 * Turns the argument list into RunnerOptions in two stages. parseRunnerArguments binds a CLI11
 * parser to the option fields, runs it, and maps its exceptions and leftovers to a help request or
 * an error text. The numbers stay text in that stage; findMalformedNumber then judges their form
 * and range, and warmupCount converts the warm-ups, relying on that check having passed.
 * runnerHelpText builds the same parser without parsing anything.
 */
#include "runner/RunnerArguments.h"

#include "app/core/TextToNumber.h"
#include "platform/Processors.h"
#include "runner/EscapedText.h"
#include "runner/HistoryCommands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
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
    // The description already stands in make_usage, so returning it here as well would print it
    // twice in the help.
    std::string make_description(const CLI::App*) const override { return ""; }
};

// The one description of the command line: parsing and the help text both come from it.
std::unique_ptr<CLI::App> makeRunnerParser(RunnerOptions& options) {
    // The options added below hold references to the fields of options, so that object has to stay
    // alive and in place for as long as the parser may parse.
    auto app = std::make_unique<CLI::App>(
        "Times how long this machine takes to generate every permutation of N elements,\n"
        "split over T worker threads and repeated R times, and prints the results.",
        "quorvex-run");
    app->formatter(std::make_shared<RunnerHelpFormatter>());
    app->get_formatter()->column_width(22);
    app->set_help_flag("-h,--help", "print this help");
    // Unknown options and stray words stay behind, so that they are reported in our words.
    app->allow_extras();
    // By default CLI11 throws when a single-value option is repeated; with this policy "--runs 3
    // --runs 5" leaves "5" in options.runs.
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

// "--threads=" names an empty value, as an empty box would be; CLI11 takes it for a missing
// one, so it is passed on as "--threads" "".
std::vector<std::string> argumentsForParser(std::span<const std::string_view> arguments) {
    std::vector<std::string> prepared;
    prepared.reserve(arguments.size() + 1);
    for (const std::string_view argument : arguments) {
        // More than three characters means at least one between the dashes and the '=', so "--="
        // passes unchanged. "--threads=" (10 characters) loses its last one and becomes
        // "--threads" followed by an empty string.
        if (argument.size() > 3 && argument.starts_with("--") && argument.ends_with('=')) {
            prepared.emplace_back(argument.substr(0, argument.size() - 1));
            prepared.emplace_back();
        } else {
            prepared.emplace_back(argument);
        }
    }
    return prepared;
}

// "--elements: 1 required N missing" names the option before the colon.
std::string missingValueText(const CLI::ArgumentMismatch& error) {
    // Both views point into the exception's own text, so they hold only while error is alive.
    // Without a colon, find returns npos and name is the whole message, which then falls to the
    // last return unless it equals a known name.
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
    std::vector<std::string> reversed = argumentsForParser(arguments);
    std::reverse(reversed.begin(), reversed.end()); // the order this form of parse expects
    try {
        // CLI11 signals help and errors alike by throwing. CallForHelp and ArgumentMismatch both
        // derive from ParseError, so the general handler has to stay last or it would take their
        // cases too.
        app->parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // A fresh object drops whatever fields the parser had filled before it threw, so the
        // caller sees a help request and defaults.
        RunnerOptions help;
        help.help = true;
        return help;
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
    if (options.chart && !options.sweep)
        return std::string("--chart needs --sweep");
    if (auto refusal = historyOptionsRefusal(options))
        return *refusal;
    return options;
}

std::string runnerHelpText() {
    // Nothing is parsed into it, but the parser binds to its fields, so it has to exist while the
    // help is built.
    RunnerOptions unused;
    return makeRunnerParser(unused)->help();
}

// Takes each value through three steps, stopping at the first offence: absent ones are skipped,
// isPlainInteger judges the form, from_chars the range. For example "2147483648" is well formed,
// yet one above the largest 32-bit value, so the last step refuses it.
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
        // An empty --warmup gets this far and has to be refused by isPlainInteger, since
        // text.front() below needs at least one character.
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
