#pragma once

#include "engine/BenchmarkJob.h"
#include "engine/RunStatistics.h"
#include "platform/MachineInfo.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// The reports of one finished job beside its six Results lines: the details text, the JSON
// object and the CSV rows. All texts are ASCII, lines end in '\n'.

// The JSON layout's version; README.md in this folder describes it.
inline constexpr int resultSchemaVersion = 1;

struct ResultReport {
    const BenchmarkJob& job;         // finished without failure
    std::int32_t processors;         // the processor count as the Results box shows it
    const RunStatistics& statistics; // computeRunStatistics(job)
    const platform::MachineInfo& machine;
};

// The runs (time, rate, imbalance), the statistics over them, per-thread fairness as an aligned
// table, the machine's details and, when there is one, the warning about varying runs.
std::string detailsText(const ResultReport& report);

// The machine's details, one "name: value" line each.
std::string machineText(const platform::MachineInfo& machine);

// One JSON object: the keys n, threads, times, processors, durationMs and permutations that the
// runner has always printed, first and unchanged, then schema, warmups, runs, workers, stats and
// machine. Key order is kept as written.
nlohmann::ordered_json resultJson(const ResultReport& report);
nlohmann::ordered_json machineJson(const platform::MachineInfo& machine);

// A header line and one line per run.
std::string runsCsv(const ResultReport& report);
