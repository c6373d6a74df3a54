#pragma once

#include "platform/MachineInfo.h"
#include "report/ResultRecord.h"

#include <nlohmann/json.hpp>

#include <string>

// The outputs of one finished job, all made from its ResultRecord: the six Results lines, the
// details text, the JSON object, the CSV rows and the Markdown tables. All texts are ASCII,
// lines end in '\n'.

// The JSON layout's version; README.md in this folder describes it.
inline constexpr int resultSchemaVersion = 1;

// The six lines of the Results box with every digit of the count, as the runners print them.
std::string resultsText(const ResultRecord& record);

// The line printed after the Results lines: the median run time, the range and the number of
// runs, and the rate in a readable form:
// "Summary: median 104.225 ms, range 101.112 to 109.001 ms, 9 runs; 10.6 G permutations/s".
std::string summaryText(const RunStatistics& statistics);

// The runs (time, rate, imbalance), the statistics over them, per-thread fairness as an aligned
// table, the machine's details and, when there is one, the warning about varying runs.
std::string detailsText(const ResultRecord& record);

// The machine's details, one "name: value" line each.
std::string machineText(const platform::MachineInfo& machine);

// One JSON object: the keys n, threads, times, processors, durationMs and permutations that the
// runner has always printed, first and unchanged, then schema, warmups, runs, workers, stats and
// machine. Key order is kept as written.
nlohmann::ordered_json resultJson(const ResultRecord& record);
nlohmann::ordered_json machineJson(const platform::MachineInfo& machine);

// A header line and one line per run.
std::string runsCsv(const ResultRecord& record);

// --export-markdown: the job's summary in one row, then its runs, then the machine and, when
// there is one, the warning. Its figures are those of the JSON, rates narrowed to a double.
std::string resultMarkdown(const ResultRecord& record);
