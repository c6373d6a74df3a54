/*
 * Turns a finished result or sweep into Markdown text. A result arrives as JSON text, which is
 * parsed and read back field by field into a one-row summary table, a table of its runs and a
 * sentence about the machine. A sweep arrives as a struct and becomes an introductory sentence and
 * one table. Both functions return the text and write no file themselves.
 */
#include "runner/MarkdownExport.h"

#include "report/Format.h"
#include "report/MarkdownTable.h"
#include "report/SweepReport.h"

#include <cmath>

namespace {

using nlohmann::json;

// Unlike rate(), this accepts no null: get<double>() throws when the value is not a number.
std::string milliseconds(const json& microseconds) {
    return millisecondsText(microseconds.get<double>());
}

// A rate as the text reports write it; null, beyond a double's range, as "inf".
std::string rate(const json& value) {
    return rateText(value.is_number() ? value.get<long double>() : HUGE_VALL);
}

} // namespace

std::string resultMarkdown(std::string_view resultText) {
    // Being const, result cannot gain a missing key through operator[]; every key read below has
    // to exist in the text passed in.
    const json result = json::parse(resultText);
    const json& stats = result["stats"];
    const json& times = stats["runTimeUs"];
    MarkdownTable summary({"N", "Threads", "Runs", "Warm-ups", "Median [ms]", "Mean [ms]",
                           "Std. dev. [ms]", "Min [ms]", "Max [ms]", "Permutations/s"});
    // The Runs column is the length of the runs array, so it agrees with the number of rows in the
    // second table.
    summary.addRow({std::to_string(result["n"].get<std::uint32_t>()),
                    std::to_string(result["threads"].get<std::uint32_t>()),
                    std::to_string(result["runs"].size()),
                    std::to_string(result["warmups"].get<std::uint32_t>()),
                    milliseconds(times["median"]), milliseconds(times["mean"]),
                    milliseconds(times["standardDeviation"]), milliseconds(times["min"]),
                    milliseconds(times["max"]), rate(stats["permutationsPerSecond"])});
    MarkdownTable runs({"Run", "Time [ms]", "Permutations/s", "Imbalance", "Outlier"});
    for (const json& run : result["runs"])
        runs.addRow({std::to_string(run["run"].get<std::uint32_t>()), milliseconds(run["timeUs"]),
                     rate(run["permutationsPerSecond"]),
                     fixedText(run["imbalance"].get<double>(), 3),
                     run["outlier"].get<bool>() ? "yes" : "no"});
    const json& machine = result["machine"];
    std::string text = summary.text();
    // The blank line ends the table: without it Markdown would take the next line for another row.
    text += '\n';
    text += runs.text();
    text += '\n';
    text += markdownText("Machine: " + machine["cpuModel"].get<std::string>() + ", " +
                         std::to_string(machine["usableProcessors"].get<std::uint32_t>()) +
                         " usable processors, " + machine["kernel"].get<std::string>() +
                         "; program version " + machine["programVersion"].get<std::string>() +
                         ", started " + machine["startTime"].get<std::string>() + ".");
    text += '\n';
    // A null warning adds nothing, and the text then ends with the machine's sentence.
    if (stats["warning"].is_string()) {
        text += '\n';
        text += markdownText(stats["warning"].get<std::string>());
        text += '\n';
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
    text += "\n\n";
    text += table.text();
    // With 5 thread counts planned and 3 rows finished this reads "3 of 5 thread counts".
    const std::string done = std::to_string(sweep.rows.size()) + " of " +
                             std::to_string(sweep.threadCounts.size()) + " thread counts";
    // Cancelling wins when a failure is set as well, and a sweep that ran to its end gets no
    // closing line. The call needs its leading :: because the local string named text hides the
    // function.
    if (sweep.cancelled || sweep.failure != JobFailure::none) {
        text += '\n';
        text +=
            markdownText(sweep.cancelled ? "Cancelled after " + done + "."
                                         : "Stopped after " + done + ": " + ::text(sweep.failure));
        text += '\n';
    }
    return text;
}
