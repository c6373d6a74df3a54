/*
 * Compares the run times of a contender with those of a baseline and renders the outcome as plain
 * text, Markdown or JSON. compareResults does the computing: it fills a Comparison with medians,
 * the interval of the change, the rank test and the warnings, and the renderers only format what
 * it holds. compareWithFirst repeats that for several sides against the first, whose results go to
 * the plural renderers. applyGate is an optional step between comparing and rendering; it must run
 * before comparisonJson for the verdict to appear there.
 */
#include "history/Comparison.h"

#include "engine/RunStatistics.h"
#include "report/Format.h"
#include "report/MarkdownTable.h"
#include "report/TextTable.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace history {

namespace {

using nlohmann::ordered_json;

// Sorts a copy, so the caller's vector stays in run order, which isSameResult compares and
// sideJson writes out.
SideFigures sideFigures(const std::vector<double>& timesUs) {
    std::vector<double> sorted = timesUs;
    std::sort(sorted.begin(), sorted.end());
    return {percentile(sorted, 0.5), medianInterval95(sorted)};
}

// Zero counts as a rise and gets "+"; for a negative fraction the sign is left to percentText.
// 0.181 gives "+18.1%".
std::string signedPercent(double fraction) {
    std::string text = fraction >= 0 ? "+" : "";
    text += percentText(fraction, 1);
    return text;
}

// "95%" for an interval that reaches it, else its own confidence, rounded down: "93%".
std::string confidenceText(const Interval& interval) {
    // Coverage above 0.95 still reads "95%", as that is the level asked for. Rounding down keeps a
    // weaker interval from claiming too much: 0.9375 becomes 93, not 94.
    const double percent = interval.coverage >= 0.95 ? 95 : std::floor(interval.coverage * 100);
    return fixedText(percent, 0) + "%";
}

// The bound is strict, so a p of exactly 0.001 is printed as a value. Below it three decimals
// could show a misleading "0.000".
std::string pText(double p) {
    return p < 0.001 ? "p < 0.001" : "p = " + fixedText(p, 3);
}

std::string countsText(const Comparison& c) {
    return "n = " + std::to_string(c.baseline.figures.runs) + " + " +
           std::to_string(c.contender.figures.runs);
}

// The one-line verdict shared by comparisonText and comparisonMarkdown. Without significance "~"
// takes the place of the change, but the measured figure and its interval still follow, so the
// reader can judge how much the runs could have missed.
std::string changeLine(const Comparison& c) {
    const std::string interval = confidenceText(c.changeInterval) + " interval " +
                                 signedPercent(c.changeInterval.low) + " to " +
                                 signedPercent(c.changeInterval.high);
    if (c.significant)
        return "median change: " + signedPercent(c.medianChange) + " (" + interval + "), " +
               pText(c.test.pValue) + ", " + countsText(c);
    return "median change: ~ (not significant: " + pText(c.test.pValue) + ", " + countsText(c) +
           "; measured " + signedPercent(c.medianChange) + ", " + interval + ")";
}

std::string intervalText(const Interval& interval, const char* separator) {
    std::string text = millisecondsText(interval.low) + separator + millisecondsText(interval.high);
    // The confidence is added only when it falls short of 95%, which happens when there are too
    // few runs; otherwise the column heading or the context is enough.
    if (interval.coverage < 0.95)
        text += " (" + confidenceText(interval) + ")";
    return text;
}

// Needs only operator== of the values, so it also takes optionals and the machine struct. Two
// absent optionals are equal and give no warning, while an absent one differs from any present
// one.
template <typename Value>
void warnIfDiffer(std::vector<std::string>& warnings, const char* what, const Value& a,
                  const Value& b, const std::string& aText, const std::string& bText) {
    if (!(a == b))
        warnings.push_back(std::string("the two differ in ") + what + ": " + aText + " against " +
                           bText);
}

// Same test as warnIfDiffer, but a terse form for jobDifferences: N of 11 and 12 gives "N (11
// against 12)".
template <typename Value>
void noteDifference(std::vector<std::string>& differences, const char* what, const Value& a,
                    const Value& b, const std::string& aText, const std::string& bText) {
    if (!(a == b))
        differences.push_back(std::string(what) + " (" + aText + " against " + bText + ")");
}

bool sameFile(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    std::error_code error;
    // The error_code overload returns false instead of throwing when a file can't be examined, for
    // example because it has been deleted since. Both optionals are checked before they are
    // dereferenced.
    return a && b && std::filesystem::equivalent(*a, *b, error);
}

// The same saved result, the same file, or a file and a saved result that hold the same runs.
bool isSameResult(const ComparisonSide& a, const ComparisonSide& b) {
    // Two absent ids compare equal, so a.id must be tested first; otherwise any two results read
    // from files would count as the same.
    if ((a.id && a.id == b.id) || sameFile(a.file, b.file))
        return true;
    const ResultFigures& x = a.figures;
    const ResultFigures& y = b.figures;
    // Run times are compared exactly and in order. Separate measurements hardly ever agree in
    // every run, so a match means a copy of the same result.
    return x.n == y.n && x.threads == y.threads && x.runTimesUs == y.runTimesUs &&
           x.machine == y.machine;
}

// "+18.1%" with the sign, as the gate's sentence gives a change.
std::string gatePercent(double fraction) {
    return signedPercent(fraction);
}

// One decimal finer than pText: 0.0004 is given as "p = 0.0004" here, where pText says "p <
// 0.001".
std::string gatePText(double p) {
    return p < 0.0001 ? "p < 0.0001" : "p = " + fixedText(p, 4);
}

// Index 0 is the baseline A and 25 is Z; from there on the side's position counted from 1 is used,
// so index 26 gives "27".
std::string sideLetter(std::size_t index) {
    return index < 26 ? std::string(1, static_cast<char>('A' + index)) : std::to_string(index + 1);
}

// Carries no unit of its own: microseconds for a side's median, a fraction for the change.
ordered_json intervalJson(const Interval& interval) {
    return {{"low", interval.low}, {"high", interval.high}, {"coverage", interval.coverage}};
}

// An absent text becomes null rather than a missing key, so readers find the same keys in each
// side.
ordered_json optionalJson(const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

ordered_json sideJson(const ComparisonSide& side, const SideFigures& figures) {
    const ResultFigures& f = side.figures;
    return {{"id", side.id ? ordered_json(*side.id) : ordered_json(nullptr)},
            {"label", optionalJson(side.label)},
            {"file", optionalJson(side.file)},
            {"n", f.n},
            {"threads", f.threads},
            {"runs", f.runs},
            {"warmups", f.warmups},
            {"runTimesUs", f.runTimesUs},
            {"medianUs", figures.medianUs},
            {"medianInterval95", intervalJson(figures.medianInterval)},
            {"programVersion", f.programVersion},
            {"walk", optionalJson(f.walk)},
            {"machine",
             {{"cpuModel", f.machine.cpuModel},
              {"usableProcessors", f.machine.usableProcessors},
              {"memoryBytes", f.machine.memoryBytes},
              {"kernel", f.machine.kernel}}},
            {"clusterRanks", f.clusterRanks}};
}

} // namespace

Comparison compareResults(ComparisonSide baseline, ComparisonSide contender,
                          const std::string& letter) {
    Comparison c;
    c.baselineFigures = sideFigures(baseline.figures.runTimesUs);
    c.contenderFigures = sideFigures(contender.figures.runTimesUs);
    // Raising both medians to at least 1 us avoids a division by zero and absurd ratios from times
    // too short to measure. Medians of 1000 and 1200 us give 1.2 - 1 = 0.2, a slowdown of 20%.
    c.medianChange =
        std::max(c.contenderFigures.medianUs, 1.0) / std::max(c.baselineFigures.medianUs, 1.0) - 1;
    const Interval ratio =
        ratioInterval95(baseline.figures.runTimesUs, contender.figures.runTimesUs);
    // Subtracting 1 turns the ratio's bounds into bounds of the change: 1.1 to 1.3 becomes +10% to
    // +30%. The coverage is unaffected by the shift.
    c.changeInterval = {ratio.low - 1, ratio.high - 1, ratio.coverage};
    // U counts the pairs in which B's run was the faster one.
    c.test = mannWhitneyU(baseline.figures.runTimesUs, contender.figures.runTimesUs);
    c.significant = c.test.pValue <= significanceLevel;

    // These refer into the two parameters, so all use of them has to come before the moves at the
    // end.
    const ResultFigures& a = baseline.figures;
    const ResultFigures& b = contender.figures;
    warnIfDiffer(c.warnings, "N", a.n, b.n, std::to_string(a.n), std::to_string(b.n));
    warnIfDiffer(c.warnings, "threads", a.threads, b.threads, std::to_string(a.threads),
                 std::to_string(b.threads));
    warnIfDiffer(c.warnings, "walk", a.walk, b.walk, a.walk.value_or("unknown"),
                 b.walk.value_or("unknown"));
    warnIfDiffer(c.warnings, "program version", a.programVersion, b.programVersion,
                 a.programVersion, b.programVersion);
    warnIfDiffer(c.warnings, "machine", a.machine, b.machine, machineKeyText(a.machine),
                 machineKeyText(b.machine));
    // Zero ranks stands for a job of one machine. Only a mix of the two kinds is warned about, not
    // two cluster jobs with different rank counts. As one of the counts is zero, the larger is the
    // cluster's.
    if ((a.clusterRanks == 0) != (b.clusterRanks == 0))
        c.warnings.push_back(
            (a.clusterRanks != 0 ? std::string("A") : letter) + " is a cluster job (" +
            std::to_string(std::max(a.clusterRanks, b.clusterRanks)) + " ranks) and " +
            (a.clusterRanks != 0 ? letter : std::string("A")) + " a job of one machine");
    // Only what defines the job goes in here. Program version and machine stay mere warnings,
    // since comparing across them can be the very purpose.
    noteDifference(c.jobDifferences, "N", a.n, b.n, std::to_string(a.n), std::to_string(b.n));
    noteDifference(c.jobDifferences, "threads", a.threads, b.threads, std::to_string(a.threads),
                   std::to_string(b.threads));
    noteDifference(c.jobDifferences, "walk", a.walk, b.walk, a.walk.value_or("unknown"),
                   b.walk.value_or("unknown"));
    // Must be decided before the sides are moved into c, because it reads their ids, files and run
    // times.
    c.sameResult = isSameResult(baseline, contender);
    if (c.sameResult)
        c.warnings.push_back(letter + " is the same result as A");
    c.baseline = std::move(baseline);
    c.contender = std::move(contender);
    return c;
}

// Always names the contender B, so it suits a comparison made with the default letter;
// comparisonsText handles further sides.
std::string comparisonText(const Comparison& c) {
    TextTable table({"", "result", "runs", "median (ms)", "interval of the median (ms)"});
    table.addRow({"A", c.baseline.name, std::to_string(c.baseline.figures.runs),
                  millisecondsText(c.baselineFigures.medianUs),
                  intervalText(c.baselineFigures.medianInterval, " to ")});
    table.addRow({"B", c.contender.name, std::to_string(c.contender.figures.runs),
                  millisecondsText(c.contenderFigures.medianUs),
                  intervalText(c.contenderFigures.medianInterval, " to ")});
    std::string text = "Run times, B against A:\n";
    text += table.text();
    text += "  ";
    text += changeLine(c);
    text += '\n';
    for (const std::string& warning : c.warnings) {
        text += "Warning: ";
        text += warning;
        text += '\n';
    }
    return text;
}

ordered_json comparisonJson(const Comparison& c) {
    ordered_json json = {{"baseline", sideJson(c.baseline, c.baselineFigures)},
                         {"contender", sideJson(c.contender, c.contenderFigures)},
                         {"medianChange", c.medianChange},
                         {"changeInterval95", intervalJson(c.changeInterval)},
                         {"pValue", c.test.pValue},
                         {"uStatistic", c.test.u},
                         {"exactTest", c.test.exact},
                         {"significant", c.significant},
                         {"sameResult", c.sameResult},
                         {"jobDifferences", c.jobDifferences},
                         {"warnings", c.warnings}};
    // The key is left out altogether when no gate was applied, so its absence differs from a gate
    // that passed.
    if (c.gate)
        json["gate"] = {{"allowedChange", c.gate->allowedChange}, {"failed", c.gate->failed}};
    return json;
}

void applyGate(Comparison& c, double allowedChange, std::string allowedText) {
    GateVerdict verdict;
    verdict.allowedChange = allowedChange;
    verdict.allowedText = std::move(allowedText);
    // Both conditions are needed: a large change within the noise passes, and so does a real one
    // within the allowance. The comparison is strict, so a change equal to the allowance passes
    // too; +23.4% against 0.2 fails if significant.
    verdict.failed = c.significant && c.medianChange > allowedChange;
    if (verdict.failed)
        verdict.sentence = "slower than the baseline: " + gatePercent(c.medianChange) + " [" +
                           gatePercent(c.changeInterval.low) + " \u2026 " +
                           gatePercent(c.changeInterval.high) + "], " + gatePText(c.test.pValue) +
                           ", more than the " + verdict.allowedText + " allowed";
    c.gate = std::move(verdict);
}

std::vector<Comparison> compareWithFirst(std::vector<ComparisonSide> sides) {
    std::vector<Comparison> comparisons;
    // The first side is copied for each comparison because the next one needs it again; the others
    // are used once and moved out. With fewer than two sides the loop doesn't run and the list is
    // empty.
    for (std::size_t i = 1; i < sides.size(); ++i)
        comparisons.push_back(compareResults(sides.front(), std::move(sides[i]), sideLetter(i)));
    return comparisons;
}

namespace {

// The rows of comparisonsText and comparisonsMarkdown: the baseline, then each other side.
std::vector<std::vector<std::string>> comparisonRows(const std::vector<Comparison>& comparisons) {
    std::vector<std::vector<std::string>> rows;
    // Returning early keeps front() from being called on an empty vector.
    if (comparisons.empty())
        return rows;
    const Comparison& first = comparisons.front();
    // The baseline is taken from the first comparison alone, which relies on all of them sharing
    // it, as those of compareWithFirst do. The empty cells keep the row at the header's eight
    // columns.
    rows.push_back({"A", first.baseline.name, std::to_string(first.baseline.figures.runs),
                    millisecondsText(first.baselineFigures.medianUs),
                    intervalText(first.baselineFigures.medianInterval, " to "), "", "", ""});
    for (std::size_t i = 0; i < comparisons.size(); ++i) {
        const Comparison& c = comparisons[i];
        const std::string interval =
            signedPercent(c.changeInterval.low) + " to " + signedPercent(c.changeInterval.high) +
            (c.changeInterval.coverage < 0.95 ? " (" + confidenceText(c.changeInterval) + ")" : "");
        // Comparison i holds side i + 1, since side 0 is the baseline. "~" hides only the change;
        // its interval and p are shown either way.
        rows.push_back(
            {sideLetter(i + 1), c.contender.name, std::to_string(c.contender.figures.runs),
             millisecondsText(c.contenderFigures.medianUs),
             intervalText(c.contenderFigures.medianInterval, " to "),
             c.significant ? signedPercent(c.medianChange) : "~", interval, pText(c.test.pValue)});
    }
    return rows;
}

// The order and number of these names must match the cells that comparisonRows puts in each row.
const std::vector<std::string> comparisonsHeader = {"",
                                                    "result",
                                                    "runs",
                                                    "median (ms)",
                                                    "95% interval (ms)",
                                                    "change",
                                                    "95% interval of the change",
                                                    "p"};

} // namespace

std::string comparisonsText(const std::vector<Comparison>& comparisons) {
    TextTable table(comparisonsHeader);
    for (const auto& row : comparisonRows(comparisons))
        table.addRow(row);
    // The 0.05 is written out here, so it has to be changed together with significanceLevel.
    std::string text = "Run times against A (\"~\": no change beyond the noise, p > 0.05):\n";
    text += table.text();
    for (std::size_t i = 0; i < comparisons.size(); ++i)
        for (const std::string& warning : comparisons[i].warnings) {
            text += "Warning: ";
            text += sideLetter(i + 1);
            text += " against A: ";
            text += warning;
            text += '\n';
        }
    return text;
}

std::string comparisonsMarkdown(const std::vector<Comparison>& comparisons) {
    // A copy, so that the Markdown names for the first two columns don't alter the header that
    // comparisonsText uses.
    std::vector<std::string> header = comparisonsHeader;
    header[0] = "Side";
    header[1] = "Result";
    MarkdownTable table(header);
    for (const auto& row : comparisonRows(comparisons))
        table.addRow(row);
    std::string text = table.text();
    for (std::size_t i = 0; i < comparisons.size(); ++i)
        for (const std::string& warning : comparisons[i].warnings) {
            // The leading newline leaves a blank line between warnings, without which Markdown
            // would run them together into one paragraph.
            text += '\n';
            text += markdownText("Warning: " + sideLetter(i + 1) + " against A: " + warning);
            text += '\n';
        }
    return text;
}

// The Relative column gives the ratio rather than the change: a medianChange of 0.2 shows as
// "1.20" beside the baseline's fixed "1.00". It is shown even when not significant; the line under
// the table tells which it is.
std::string comparisonMarkdown(const Comparison& c) {
    MarkdownTable table(
        {"Result", "Runs", "Median [ms]", "Interval of the median [ms]", "Relative"});
    table.addRow({"A: " + c.baseline.name, std::to_string(c.baseline.figures.runs),
                  millisecondsText(c.baselineFigures.medianUs),
                  intervalText(c.baselineFigures.medianInterval, " to "), "1.00"});
    table.addRow({"B: " + c.contender.name, std::to_string(c.contender.figures.runs),
                  millisecondsText(c.contenderFigures.medianUs),
                  intervalText(c.contenderFigures.medianInterval, " to "),
                  fixedText(1 + c.medianChange, 2)});
    // Appended piece by piece: g++ 12 misreads "\n" + temporary as an overlapping copy.
    std::string text = table.text();
    text += '\n';
    text += markdownText("B against A, " + changeLine(c));
    text += '\n';
    for (const std::string& warning : c.warnings) {
        text += '\n';
        text += markdownText("Warning: " + warning);
        text += '\n';
    }
    return text;
}

} // namespace history
