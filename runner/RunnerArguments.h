#pragma once

#include "runner/RunnerOptions.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The options from the arguments that follow the program name, or the text of a usage error
// (arguments echoed in it are escaped). Each option may be given as "--name value",
// "--name=value", "-x value" or "-xvalue"; the last of repeated options wins; flags take no
// value; "--" ends the options. -h or --help anywhere asks for the help text, and --version for
// the version, once the arguments hold no error. --chart without --sweep is a usage error.
std::variant<RunnerOptions, std::string>
parseRunnerArguments(std::span<const std::string_view> arguments);

// The help text, the options as the parser knows them.
std::string runnerHelpText();

// One option as the parser declares it: what a shell's completion or a manual page is made from.
struct RunnerOptionInfo {
    std::vector<std::string> names; // "-n", "--elements": short names first
    int values = 0;                 // how many values it takes (at least): 0 for a flag
    std::string valueName;          // "N", "FILE", "A B ..."; empty for a flag
    std::string description;        // as the help text gives it, line breaks included
};

// Every option of quorvex-run, in the help text's order (-h/--help and --version included).
std::vector<RunnerOptionInfo> runnerOptionList();

// The usage line, for a command that gives no arguments at all.
std::string_view runnerUsageLine();

// The runner wants each number given to be a whole 32-bit signed number and nothing else (the
// dialog would read "12abc" as 12 and saturate an overlong one). Returns the first offence, in
// the dialog's order of the boxes, naming the option; an empty value is left to the dialog's
// checks, as an empty box.
std::optional<std::string> findMalformedNumber(const RunnerOptions& options);

// The number of warm-up runs; 0 when none was asked for. To be called once findMalformedNumber
// found nothing: then only a negative count is left to refuse.
std::variant<std::uint32_t, std::string> warmupCount(const RunnerOptions& options);
