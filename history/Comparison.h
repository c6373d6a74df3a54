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

// The verdict of a gate (--fail-if-slower PCT) on one comparison: B fails when it is slower
// than A beyond the noise (p at most significanceLevel) and its median is slower by more than
// the allowed part.
struct GateVerdict {
    double allowedChange = 0; // PCT / 100
    std::string allowedText;  // PCT as the texts give it: "20%"
    bool failed = false;
    // When failed, the sentence that says why: "slower than the baseline: +23.4% [+18.1% …
    // +28.9%], p = 0.0004, more than the 20% allowed"; empty otherwise.
    std::string sentence;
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
    // B is A itself: the same saved result, the same file, or the same runs.
    bool sameResult = false;
    // What makes a gate's verdict meaningless, each "N (11 against 12)": the job's N, threads or
    // walk differ. Empty when the two ran the same job.
    std::vector<std::string> jobDifferences;
    // What makes the two hard to compare: N, threads, walk, program version, machine, a cluster
    // job against one of one machine, or B being A.
    std::vector<std::string> warnings;
    std::optional<GateVerdict> gate; // set by applyGate
};

// Both sides need at least one run. letter is how the warnings name the contender: "B", or "C"
// and on in a comparison of many sides.
Comparison compareResults(ComparisonSide baseline, ComparisonSide contender,
                          const std::string& letter = "B");

// Sets comparison.gate for an allowed slowdown of allowedChange (0.2 for 20%), which the
// sentence gives as allowedText.
void applyGate(Comparison& comparison, double allowedChange, std::string allowedText);

// Several results against the first: one comparison for each side after it.
std::vector<Comparison> compareWithFirst(std::vector<ComparisonSide> sides);

// A table of many comparisons with one baseline: each side's median with its
// 95% interval, the change with its interval ("~" when it is not significant) and p, then
// each comparison's warnings naming its side.
std::string comparisonsText(const std::vector<Comparison>& comparisons);
std::string comparisonsMarkdown(const std::vector<Comparison>& comparisons);

// A small table of the two sides, the change (or "~" when it is not significant) and the
// warnings.
std::string comparisonText(const Comparison& comparison);

// baseline, contender, medianChange, changeInterval95, pValue, uStatistic, exactTest,
// significant, sameResult, jobDifferences, warnings and, once a gate has judged it, gate
// (comparison.schema.json).
nlohmann::ordered_json comparisonJson(const Comparison& comparison);

std::string comparisonMarkdown(const Comparison& comparison);

} // namespace history
