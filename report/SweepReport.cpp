/*
 * Turns a scaling sweep into aligned text, JSON, CSV or Markdown. The text and Markdown forms
 * share one header and one cell formatter, so their columns and rounding agree, while JSON and CSV
 * read the row's fields directly and keep times in microseconds. Each form is built from the rows
 * present, so a sweep that stopped early still gives a report. The CSV holds rows only; the other
 * three also tell of a cancelled or failed sweep.
 */
#include "report/SweepReport.h"

#include "report/Format.h"
#include "report/MarkdownTable.h"
#include "report/ResultReport.h"
#include "report/TextTable.h"

#include <cmath>

using nlohmann::ordered_json;

std::vector<std::string> sweepTableHeader() {
    return {"threads", "median run (ms)", "speedup", "efficiency", "permutations/s"};
}

// The cells must keep the order of sweepTableHeader, since they are matched to their headers by
// position alone.
std::vector<std::string> sweepTableCells(const SweepRow& row) {
    return {std::to_string(row.threads), millisecondsText(row.medianRunUs),
            fixedText(row.speedup, 2), percentText(row.efficiency),
            rateText(row.permutationsPerSecond)};
}

std::string sweepTableText(const SweepResult& sweep) {
    TextTable table(sweepTableHeader(), 0);
    for (const SweepRow& row : sweep.rows)
        table.addRow(sweepTableCells(row));
    std::string text = table.text();
    // Tells how far the sweep got: three rows for five thread counts give "3 of 5 thread counts".
    const std::string done = std::to_string(sweep.rows.size()) + " of " +
                             std::to_string(sweep.threadCounts.size()) + " thread counts";
    // Cancellation is tested first, so a sweep that is both cancelled and failed reads as
    // cancelled. The failure needs ::text because the local string hides the function of that
    // name.
    if (sweep.cancelled)
        text += "Cancelled after " + done + ".\n";
    else if (sweep.failure != JobFailure::none)
        text += "Stopped after " + done + ": " + ::text(sweep.failure) + "\n";
    return text;
}

ordered_json sweepJson(const SweepResult& sweep, const platform::MachineInfo& machine) {
    // Starting from an explicit array makes a sweep without rows give [] instead of null.
    ordered_json rows = ordered_json::array();
    for (const SweepRow& row : sweep.rows) {
        // JSON has no number for infinity or NaN, so a rate that is not finite as a double is
        // written as null.
        const auto rate = static_cast<double>(row.permutationsPerSecond);
        const std::optional<std::string>& warning = row.statistics.warning;
        rows.push_back({{"threads", row.threads},
                        {"medianRunUs", row.medianRunUs},
                        {"speedup", row.speedup},
                        {"efficiency", row.efficiency},
                        {"permutationsPerSecond",
                         std::isfinite(rate) ? ordered_json(rate) : ordered_json(nullptr)},
                        {"spread", row.statistics.spread},
                        {"warning", warning ? ordered_json(*warning) : ordered_json(nullptr)}});
    }
    return {{"schema", sweepSchemaVersion},
            {"n", sweep.n},
            {"runs", sweep.runs},
            {"warmups", sweep.warmups},
            {"permutations", sweep.permutations},
            {"threadCounts", sweep.threadCounts},
            {"rows", std::move(rows)},
            {"cancelled", sweep.cancelled},
            {"failure", sweep.failure != JobFailure::none ? ordered_json(text(sweep.failure))
                                                          : ordered_json(nullptr)},
            {"elapsedUs", sweep.elapsedUs},
            {"jobsDurationMs", sweep.jobsDurationMs},
            {"machine", machineJson(machine)}};
}

std::string sweepCsv(const SweepResult& sweep) {
    // The names must stay in the order in which the loop appends the fields.
    std::string text = "threads,median_run_us,speedup,efficiency,permutations_per_second\n";
    for (const SweepRow& row : sweep.rows) {
        text += std::to_string(row.threads) + "," + fixedText(row.medianRunUs, 1) + "," +
                fixedText(row.speedup, 6) + "," + fixedText(row.efficiency, 6) + "," +
                rateText(row.permutationsPerSecond) + "\n";
    }
    return text;
}

std::string sweepMarkdown(const SweepResult& sweep) {
    MarkdownTable table(sweepTableHeader());
    for (const SweepRow& row : sweep.rows)
        table.addRow(sweepTableCells(row));
    std::string text = markdownText(
        "Scaling sweep of N = " + std::to_string(sweep.n) + " (" + sweep.permutations +
        " permutations a run), " + std::to_string(sweep.runs) +
        (sweep.runs == 1 ? " run" : " runs") + " after " + std::to_string(sweep.warmups) +
        (sweep.warmups == 1 ? " warm-up" : " warm-ups") + " at each thread count:");
    // The blank line ends the paragraph, so that the table starts a block of its own.
    text += "\n\n";
    text += table.text();
    const std::string done = std::to_string(sweep.rows.size()) + " of " +
                             std::to_string(sweep.threadCounts.size()) + " thread counts";
    if (sweep.cancelled || sweep.failure != JobFailure::none) {
        // A Markdown table runs on until a blank line, so a sentence directly under the last row
        // would be read as one more row.
        text += '\n';
        text +=
            markdownText(sweep.cancelled ? "Cancelled after " + done + "."
                                         : "Stopped after " + done + ": " + ::text(sweep.failure));
        text += '\n';
    }
    return text;
}
