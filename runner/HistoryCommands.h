#pragma once

#include "engine/ScalingSweep.h"
#include "history/Comparison.h"
#include "platform/MachineInfo.h"
#include "report/ResultRecord.h"
#include "runner/CommandMessages.h"
#include "runner/RunnerOptions.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace CLI {
class App;
}

// The runner's history: --save and --label after a job, --export-markdown and --export-html
// after a job or a sweep, and the commands that run no job: --history, --show, --compare and
// --forget. The history's file is history::historyPath() ($QUORVEX_HISTORY, else under the XDG data
// folder).

// The usage lines of the history commands, for the help text.
inline constexpr std::string_view historyUsageLines =
    "       quorvex-run --history | --show ID|LABEL|FILE | --compare A B ... | --forget ID\n"
    "                   [--json] [--details] [--export-markdown FILE] [--export-html FILE]\n"
    "                   [--fail-if-slower PCT [--allow-different]]\n"
    "       quorvex-run --elements N ... --baseline ID|LABEL [--fail-if-slower PCT] [--save]";

// The longest label --save keeps, in characters: a label is a name, and a long one would
// stretch every row of --history.
inline constexpr std::size_t maxLabelCharacters = 100;
std::size_t labelCharacters(std::string_view label);

// Declares the options above on the runner's parser.
void addHistoryOptions(CLI::App& app, HistoryOptions& options);

// The text for a missing value that says more than "--label needs a value" (which the parser
// gives every other option that takes one): "--compare needs two results, A and B"; nullopt
// for other names.
std::optional<std::string> historyMissingValueText(std::string_view optionName);

// A usage error in how the options combine (a history command with a job's options, --label
// without --save, ...), or nullopt.
std::optional<std::string> historyOptionsRefusal(const RunnerOptions& options);

// --history, --show, --compare or --forget: a command that runs no job.
bool isHistoryCommand(const RunnerOptions& options);
int runHistoryCommand(const RunnerOptions& options, std::ostream& out, std::ostream& err);

// After a job's results have been written with the given status: saves the result (--save,
// saying its id on err) and writes the Markdown file (--export-markdown) and the page
// (--export-html). Either failing makes
// the status a failure; the results are out already. record is the one the results came from.
int finishJobForHistory(const ResultRecord& record, const RunnerOptions& options, std::ostream& err,
                        int status);

// Saves record's figures with resultText (a result JSON as --json prints it, stored as it is)
// under label in history::historyPath() and says "<program>: saved as result <id> in "<file>""
// on err. Returns status, or a failure
// when the history cannot be opened or written: the results are out already. Both quorvex-run
// and quorvex-run-mpi save through it.
int saveInHistory(const ResultRecord& record, const std::string& resultText,
                  const std::optional<std::string>& label, std::ostream& err, int status,
                  std::string_view program = runnerProgramName);

// --baseline: the result a job is to be compared with, found before the job runs (a file written
// by --json, else a saved result), or why there is none.
std::variant<history::ComparisonSide, std::string> findBaseline(const RunnerOptions& options);

// With --fail-if-slower and without --allow-different, a job of n elements on threads threads
// cannot be gated against a baseline of another N or thread count: the refusal, or nullopt.
std::optional<std::string> baselineRefusal(const history::ComparisonSide& baseline, std::uint32_t n,
                                           std::uint32_t threads, const RunnerOptions& options);

// After a job's results have been written with the given status: the comparison of the job's
// record with the baseline, as --compare prints it, and the gate's verdict on err. Returns
// status, runnerSlowerThanBaseline when the gate failed, or a refusal when the two ran different
// jobs (the walk is known only now).
int compareWithBaseline(const history::ComparisonSide& baseline, const ResultRecord& record,
                        const RunnerOptions& options, std::ostream& out, std::ostream& err,
                        int status);

// After a sweep: writes the Markdown file when --export-markdown asks and the page when
// --export-html does; machine is the one the sweep ran on.
int finishSweepForHistory(const SweepResult& sweep, const RunnerOptions& options,
                          const platform::MachineInfo& machine, std::ostream& err, int status);
