#pragma once

#include "engine/ScalingSweep.h"
#include "platform/MachineInfo.h"
#include "report/ResultRecord.h"
#include "runner/RunnerOptions.h"

#include <nlohmann/json.hpp>

#include <string>

// The one place that turns what the runner measured into what it prints on standard output and
// writes with --export-csv. The figures themselves come from the shared report builders
// (report); this decides which of them the options ask for.
struct RunnerOutput {
    std::string out; // for standard output; ends with a line feed
    std::string csv; // for --export-csv; empty when not asked for
};

// One job: the dialog's Results text and the summary line (median, range, runs, rate), then a
// cluster job's table when cluster (its JSON member) is given, then with --details the runs,
// their statistics, per-thread fairness, the machine and the warning about varying runs, or
// without it that warning alone when there is one; or with --json one object whose first keys
// are the same figures.
RunnerOutput runnerReport(const ResultRecord& record, const RunnerOptions& options,
                          const nlohmann::json* cluster = nullptr);

// A scaling sweep: a heading and the table of thread counts, followed with --details by the
// sweep's time against its jobs' own, the warnings of the thread counts and the machine; or
// with --json the sweep's object.
RunnerOutput runnerSweepReport(const SweepResult& sweep, const RunnerOptions& options,
                               const platform::MachineInfo& machine);
