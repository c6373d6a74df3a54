#pragma once

#include "runner/RunnerArguments.h"
#include "runner/RunnerOptions.h"

#include <atomic>
#include <iosfwd>
#include <span>
#include <string_view>

// quorvex-run --elements N [--threads T] [--runs R] [--warmup K] [--json] [--details]
// [--export-csv FILE] [--sweep [--chart FILE]]: the dialog's Find command without the dialog, and
// the same job at a rising number of threads.
//
// The road of one command: the arguments become RunnerOptions (RunnerArguments), their numbers
// go through the dialog's checks and texts (checkFindInputs), N!'s size is weighed against the
// memory available, N! and its text are computed (Progress), the job is run through the
// engine's launch call (runBenchmark) or once per thread count (runScalingSweep), and the report
// (RunnerReport), the CSV file and the chart (RunnerChart) are written and checked.

// Runs the whole command: results on out, errors and (when showProgress) the progress on err.
// Returns the exit status; a result that cannot be written is a failure. stopSignal, when
// given, is set to a signal's number by a handler (SIGINT, SIGTERM): the count or the job in
// progress is then stopped, the progress line erased, and the command fails with the stopped
// job's message; the caller then ends itself by that signal.
int runQuorvexRun(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
                  bool showProgress, const std::atomic<int>* stopSignal = nullptr);
