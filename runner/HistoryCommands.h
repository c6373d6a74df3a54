#pragma once

#include "engine/ScalingSweep.h"
#include "platform/MachineInfo.h"
#include "report/ResultRecord.h"
#include "runner/CommandMessages.h"
#include "runner/RunnerOptions.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

// The runner's history: --save and --label after a job, --export-markdown and --export-html
// after a job or a sweep, and the commands that run no job: --history, --show, --compare and --forget. The
// history's file is history::historyPath() ($QUORVEX_HISTORY, else under the XDG data folder).

// The usage lines of the history commands, for the help text.
inline constexpr std::string_view historyUsageLines =
    "       quorvex-run --history | --show ID|LABEL | --compare A B | --forget ID\n"
    "                   [--json] [--details] [--export-markdown FILE] [--export-html FILE]";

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
// under label in history::historyPath() and says "<program>: saved as result <id> in "<file>"" on err. Returns status, or a failure
// when the history cannot be opened or written: the results are out already. Both quorvex-run
// and quorvex-run-mpi save through it.
int saveInHistory(const ResultRecord& record, const std::string& resultText,
                  const std::optional<std::string>& label, std::ostream& err, int status,
                  std::string_view program = runnerProgramName);

// After a sweep: writes the Markdown file when --export-markdown asks and the page when
// --export-html does; machine is the one the sweep ran on.
int finishSweepForHistory(const SweepResult& sweep, const RunnerOptions& options,
                          const platform::MachineInfo& machine, std::ostream& err, int status);
