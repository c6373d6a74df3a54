#pragma once

#include "engine/BenchmarkJob.h"
#include "engine/RunStatistics.h"
#include "platform/MachineInfo.h"

#include <cstdint>
#include <string>

// A finished job's result as one value: the job, what its Results box shows beside it, the
// machine it ran on and the statistics over its runs. Every output of the job is made from it
// (ResultReport.h: the Results lines, the details text, JSON, CSV and Markdown; the history's
// row), so that the statistics are computed once, here, and every output says the same.
struct ResultRecord {
    BenchmarkJob job;            // finished without failure; no cancel flag or monitor
    std::int32_t processors = 0; // the processor count as the Results box shows it
    std::string permutations;    // N! in decimal, every digit, as the front end counted it
    platform::MachineInfo machine;
    RunStatistics statistics; // computeRunStatistics(job)
};

// The record of job, its statistics computed. The job's cancel flag and monitor are dropped:
// they belong to its run, which the record outlives.
ResultRecord makeResultRecord(BenchmarkJob job, std::int32_t processors, std::string permutations,
                              platform::MachineInfo machine);
