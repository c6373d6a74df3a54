#pragma once

#include "runner/HistoryOptions.h"

#include <optional>
#include <string>

// Everything the command line asks for, in one place. A new option needs:
// - a member here (an option of the history: in HistoryOptions);
// - its declaration in makeRunnerParser (RunnerArguments.cpp; the history's in addHistoryOptions,
//   HistoryCommands.cpp): names, help line and, taking a value, its value's name and lastWins.
//   The help text, runnerOptionList(), "--x needs a value" and "--x takes no value" follow from
//   it. A whole number is declared with addNumber and placed in numbersInBoxOrder, which
//   findMalformedNumber then checks;
// - its place in the usage line (usageLine, RunnerArguments.cpp), if it is one of the job's;
// - where it cannot go with another option, a refusal in parseRunnerArguments; a job's option
//   also joins jobOptions in historyOptionsRefusal, so that the history's commands refuse it;
// - where it changes the output, a few lines in the report (RunnerReport.cpp);
// - where a cluster job cannot do it, a refusal in checkCommand (cluster/ClusterCommand.cpp):
//   quorvex-run-mpi takes every option of quorvex-run.
//
// The three numbers are kept as the texts of the dialog's boxes, so that the dialog's own checks
// and messages apply to them: a missing --elements is an empty N box, a missing --threads the
// checked processor-count box, a missing --runs the run-count box's "1".
struct RunnerOptions {
    std::optional<std::string> elements;
    std::optional<std::string> threads;
    std::optional<std::string> runs;
    // Untimed runs before the measured ones, as text like the numbers above; missing is 0.
    std::optional<std::string> warmup;
    bool json = false;    // one JSON object instead of the results text
    bool details = false; // the runs, their statistics and the machine after the results text
    std::optional<std::string> exportCsv; // a file for one CSV row per run (per thread count)
    bool sweep = false;                   // the job at 1, 2, 4, ... threads up to --threads
    std::optional<std::string> chart;     // with sweep: the speedup chart, a .png or .svg file
    HistoryOptions history; // --save, --history, --show, --compare, ... (HistoryCommands.h)
    bool help = false;
    bool version = false;
};

// Exit statuses.
inline constexpr int runnerSucceeded = 0;
inline constexpr int runnerJobFailed = 1;    // the job could not be run, or its result written
inline constexpr int runnerInputRefused = 2; // usage errors, the dialog's checks, sizes refused
inline constexpr int runnerSlowerThanBaseline = 3; // --fail-if-slower: slower beyond the noise
