#pragma once

#include "engine/ScalingSweep.h"
#include "platform/MachineInfo.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// The reports of a scaling sweep: the table text, its JSON object, its CSV and its Markdown.

inline constexpr int sweepSchemaVersion = 1;

// The sweep table's column headers, and one finished thread count's cells under them; the text
// table and the chart window's table show the same.
std::vector<std::string> sweepTableHeader();
std::vector<std::string> sweepTableCells(const SweepRow& row);

// One aligned line per finished thread count: threads, median run time, speedup, efficiency and
// permutations per second, then a line saying so when the sweep was cancelled or failed.
std::string sweepTableText(const SweepResult& sweep);

// n, runs, warmups, permutations (exact), threadCounts, rows, cancelled, failure, elapsedUs,
// jobsDurationMs, machine and schema; README.md in this folder describes it.
nlohmann::ordered_json sweepJson(const SweepResult& sweep, const platform::MachineInfo& machine);

// A header line and one line per row.
std::string sweepCsv(const SweepResult& sweep);

// --export-markdown: a heading, then the sweep table, one row per finished thread count, then a
// line saying so when the sweep was cancelled or failed.
std::string sweepMarkdown(const SweepResult& sweep);
