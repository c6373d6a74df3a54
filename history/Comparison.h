#pragma once

#include "history/RankStatistics.h"
#include "history/SavedResult.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Two results' run times side by side: does B differ from A by more than the noise of their
// runs? The centre is the median (what the reports show), the test the Mann-Whitney U test,
// which asks nothing of the noise's shape.

namespace history {

// A change counts as real when the test's p-value is at most this.
inline constexpr double significanceLevel = 0.05;

// One side: where it came from and its figures.
struct ComparisonSide {
    std::string name; // how the texts name it: "12 \"before\"" or a file name, already escaped
    std::optional<std::int64_t> id;
    std::optional<std::string> label;
    std::optional<std::string> file;
    ResultFigures figures; // with runTimesUs
};

struct SideFigures {
    double medianUs = 0;
    Interval medianInterval;
};

struct Comparison {
    ComparisonSide baseline;  // A
    ComparisonSide contender; // B
    SideFigures baselineFigures;
    SideFigures contenderFigures;
    // B's median over A's, minus 1: +0.2 is 20% slower. Times below 1 us count as 1 us.
    double medianChange = 0;
    Interval changeInterval; // of the same change
    RankTest test;
    bool significant = false;
    // What makes the two hard to compare: N, threads, walk, program version or machine.
    std::vector<std::string> warnings;
};

// Both sides need at least one run.
Comparison compareResults(ComparisonSide baseline, ComparisonSide contender);

// A small table of the two sides, the change (or "~" when it is not significant) and the
// warnings.
std::string comparisonText(const Comparison& comparison);

// baseline, contender, medianChange, changeInterval95, pValue, uStatistic, exactTest,
// significant, warnings.
nlohmann::ordered_json comparisonJson(const Comparison& comparison);

std::string comparisonMarkdown(const Comparison& comparison);

} // namespace history
