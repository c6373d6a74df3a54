#pragma once

#include "runner/RunnerArguments.h"
#include "runner/RunnerOptions.h"

#include <iosfwd>
#include <span>
#include <string_view>

// quorvex-run --elements N [--threads T] [--runs R] [--json]: the dialog's Find command without
// the dialog.
//
// The road of one command: the arguments become RunnerOptions (RunnerArguments), their numbers
// go through the dialog's checks and texts (checkFindInputs), N!'s size is weighed against the
// memory available, N! and its text are computed (Progress), the job is run through the
// engine's launch call (runBenchmark), and the report (RunnerReport) is written and checked.

// Runs the whole command: results on out, errors and (when showProgress) the progress on err.
// Returns the exit status; a result that cannot be written is a failure.
int runQuorvexRun(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
                  bool showProgress);
