#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// quorvex-run --elements N [--threads T] [--runs R] [--json]: the dialog's Find command without
// the dialog. A missing --elements is an empty N box; a missing --threads is the checked
// processor-count box; a missing --runs is the run-count box's "1".

struct RunnerOptions {
    std::optional<std::string> elements;
    std::optional<std::string> threads;
    std::optional<std::string> runs;
    bool json = false;
    bool help = false;
};

// The options from the arguments that follow the program name, or the text of a usage error.
std::variant<RunnerOptions, std::string>
parseRunnerArguments(std::span<const std::string_view> arguments);

// Exit statuses.
inline constexpr int runnerSucceeded = 0;
inline constexpr int runnerJobFailed = 1;    // the job could not be started or carried out
inline constexpr int runnerInputRefused = 2; // usage errors and the dialog's input checks

// Runs the whole command: results on out, errors and (when showProgress) the progress of the
// runs on err. Returns the exit status.
int runQuorvexRun(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
                  bool showProgress);
