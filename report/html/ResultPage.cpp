/*
 * Renders one result record as a complete HTML page. resultPage builds the body from top to
 * bottom, with helpers for the charts and tables, and hands it to document for the frame, style
 * and sorting script. The helpers return finished markup, which is joined without further
 * escaping, while plain texts are escaped where they enter. Times stay in microseconds until they
 * are formatted, so charts and sort keys work on unrounded values. Runs and workers are indexed
 * from 0 but shown from 1.
 */
#include "report/html/ResultPage.h"

#include "engine/WalkForm.h"
#include "report/Format.h"
#include "report/ResultReport.h"
#include "report/html/HtmlTable.h"
#include "report/html/HtmlText.h"
#include "report/html/SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace html {

namespace {

// Zero takes the plural as well: 1 gives "1 thread" and 0 gives "0 threads".
std::string pluralText(std::uint64_t count, const char* one, const char* many) {
    return groupedNumber(count) + " " + (count == 1 ? one : many);
}

// Escapes both texts, so callers pass them plain. The page style shows the b element as a block,
// which puts the value on a line under its name.
std::string summaryItem(std::string_view name, std::string_view value) {
    return "<div>" + escaped(name) + "<b>" + escaped(value) + "</b></div>\n";
}

// The binary search needs outlierRuns in ascending order, holding run indexes that start at 0 like
// those of runFigures. In an unsorted list an outlier could be missed.
bool isOutlier(const RunStatistics& stats, std::size_t run) {
    return std::binary_search(stats.outlierRuns.begin(), stats.outlierRuns.end(),
                              static_cast<std::uint32_t>(run));
}

// Rounds to a whole number before grouping. The value must not be negative, since the cast to an
// unsigned type would wrap it to a huge count.
std::string countTick(double value) {
    return groupedNumber(static_cast<std::uint64_t>(std::llround(value)));
}

// Rounds down so that the text does not claim more than the coverage: 0.9375 becomes 93%, and
// 0.949 becomes 94% rather than 95%. From 0.95 upwards the text stays at 95%, even when the
// coverage is higher.
std::string confidenceText(double coverage) {
    return coverage >= 0.95 ? "95%" : fixedText(std::floor(coverage * 100), 0) + "%";
}

// Plots run time against the order of the runs. resultPage calls it only when there are run
// figures. Without a band the chart still has the median line and the dots.
std::string runTimesChart(const RunStatistics& stats, const std::optional<MedianInterval>& band) {
    double low = stats.runTimeUs.min;
    double high = stats.runTimeUs.max;
    // Takes the band's ends into the range as well, so that the axis is chosen to cover them
    // whatever interval the caller passes.
    if (band) {
        low = std::min(low, band->lowUs);
        high = std::max(high, band->highUs);
    }
    const auto [yLow, yHigh] = niceRange(low, high, false);
    const double runs = static_cast<double>(stats.runFigures.size());
    // Half a unit of room on each side keeps the first and last dots off the edges: five runs sit
    // at 1 to 5 on an axis from 0.5 to 5.5.
    Axis x{"run (in the order measured)", 0.5, runs + 0.5, countTick,
           countTicks(stats.runFigures.size())};
    SvgPlot plot("Run times", std::move(x), {"run time (ms)", yLow, yHigh, millisecondsTick}, 640,
                 280);
    const double median = stats.runTimeUs.median;
    if (band) {
        plot.horizontalBand(band->lowUs, band->highUs,
                            confidenceText(band->coverage) +
                                " interval of the median: " + millisecondsText(band->lowUs) +
                                " to " + millisecondsText(band->highUs) + " ms");
    }
    // The note under the chart in resultPage calls this line dashed and the band grey, so a change
    // of style has to be made in that text too.
    plot.horizontalLine(median, "median: " + millisecondsText(median) + " ms",
                        "median " + millisecondsText(median) + " ms", {"#333", "6 3", 0});
    for (std::size_t r = 0; r < stats.runFigures.size(); ++r) {
        const bool outlier = isOutlier(stats, r);
        // r + 1 is both the position on the axis and the number in the label, and runsTable
        // numbers its rows the same way, so a dot can be found in the table.
        plot.dot(static_cast<double>(r + 1), static_cast<double>(stats.runFigures[r].timeUs),
                 "run " + std::to_string(r + 1) + ": " +
                     millisecondsText(static_cast<double>(stats.runFigures[r].timeUs)) + " ms" +
                     (outlier ? " (outlier)" : ""),
                 outlier ? SeriesStyle{"#000", "", 4} : SeriesStyle{"#000", "", 0});
    }
    // The legend repeats the style values of the dots above, so the two have to change together.
    // The outlier entry appears only when there is such a dot to explain.
    plot.legend("a run", {"#000", "", 0}, false);
    if (!stats.outlierRuns.empty())
        plot.legend("an outlier", {"#000", "", 4}, false);
    return plot.svg();
}

std::string fairnessChart(const RunStatistics& stats) {
    // The range comes from the slowest times, not the means, because the lines drawn over the bars
    // reach up to timeUs.max.
    double high = 0;
    for (const WorkerFigures& w : stats.workers)
        high = std::max(high, w.timeUs.max);
    const auto [yLow, yHigh] = niceRange(0, high, true);
    const double workers = static_cast<double>(stats.workers.size());
    Axis x{"worker", 0.5, workers + 0.5, countTick, countTicks(stats.workers.size())};
    SvgPlot plot("Per-worker fairness: each worker's mean time over the runs", std::move(x),
                 {"mean worker time (ms)", yLow, yHigh, millisecondsTick}, 640, 260);
    for (std::size_t w = 0; w < stats.workers.size(); ++w) {
        const WorkerFigures& worker = stats.workers[w];
        const double at = static_cast<double>(w + 1);
        // The bar reaches 0.35 to each side of the worker's number: worker 1 covers 0.65 to 1.35,
        // which leaves a gap of 0.3 before worker 2. Starting at 0 keeps the heights in proportion
        // to the mean times.
        plot.bar(at - 0.35, at + 0.35, 0, worker.timeUs.mean,
                 "worker " + std::to_string(w + 1) + ": " + groupedDigits(worker.permutations) +
                     " permutations, mean " + millisecondsText(worker.timeUs.mean) + " ms (" +
                     millisecondsText(worker.timeUs.min) + " to " +
                     millisecondsText(worker.timeUs.max) + " ms)");
        // When a worker's fastest and slowest times are equal, as with a single run, the line
        // would have no length, so it is left out.
        if (worker.timeUs.max > worker.timeUs.min)
            plot.line({{at, worker.timeUs.min}, {at, worker.timeUs.max}},
                      "worker " + std::to_string(w + 1) + ": fastest to slowest run",
                      {"#000", "", 0}, 1);
    }
    plot.legend("mean time (bar), fastest to slowest run (line)", {"#000", "", 1}, false);
    return plot.svg();
}

std::string statisticsTable(const RunStatistics& stats) {
    const TimeSummary& t = stats.runTimeUs;
    Table table({"figure", "value"});
    // Shows milliseconds but keeps the microseconds as the cell's sort value. This table is not
    // made sortable, so the script leaves its rows in the order written here.
    const auto ms = [](double us) { return numberCell(millisecondsText(us) + " ms", us); };
    table.addRow({{"runs measured"}, numberCell(groupedNumber(stats.runs))});
    table.addRow({{"warm-ups (not timed)"}, numberCell(groupedNumber(stats.warmups))});
    table.addRow({{"fastest run"}, ms(t.min)});
    table.addRow({{"10th percentile"}, ms(t.p10)});
    table.addRow({{"median run"}, ms(t.median)});
    table.addRow({{"mean run"}, ms(t.mean)});
    table.addRow({{"90th percentile"}, ms(t.p90)});
    table.addRow({{"slowest run"}, ms(t.max)});
    table.addRow({{"standard deviation (sample)"}, ms(t.standardDeviation)});
    table.addRow(
        {{"spread, (slowest - fastest) / median"}, numberCell(percentText(stats.spread, 2))});
    table.addRow(
        {{"permutations measured"}, numberCell(groupedDigits(stats.permutationsMeasured))});
    table.addRow({{"permutations per second"},
                  numberCell(groupedDigits(rateText(stats.permutationsPerSecond)))});
    table.addRow({{"permutations per second per thread"},
                  numberCell(groupedDigits(rateText(stats.permutationsPerSecondPerThread)))});
    table.addRow({{"imbalance, slowest / fastest worker of a run"},
                  numberCell("min " + fixedText(stats.imbalance.min, 3) + ", median " +
                             fixedText(stats.imbalance.median, 3) + ", max " +
                             fixedText(stats.imbalance.max, 3))});
    return table.html();
}

std::string runsTable(const RunStatistics& stats) {
    Table table({"run", "time (ms)", "permutations/s", "imbalance", "outlier"}, true);
    for (std::size_t r = 0; r < stats.runFigures.size(); ++r) {
        const RunFigures& run = stats.runFigures[r];
        // Cells with grouped digits need a sort value, because the script's parseFloat stops at a
        // comma and would read 1,234 as 1. The run number is plain digits, so its text is enough.
        table.addRow({numberCell(std::to_string(r + 1)),
                      numberCell(millisecondsText(static_cast<double>(run.timeUs)),
                                 static_cast<double>(run.timeUs)),
                      numberCell(groupedDigits(rateText(run.permutationsPerSecond)),
                                 static_cast<double>(run.permutationsPerSecond)),
                      numberCell(fixedText(run.imbalance, 3)),
                      {isOutlier(stats, r) ? "yes" : ""}});
    }
    return table.html();
}

std::string workersTable(const RunStatistics& stats) {
    Table table({"worker", "permutations", "mean (ms)", "min (ms)", "max (ms)", "sd (ms)",
                 "permutations/s"},
                true);
    for (std::size_t w = 0; w < stats.workers.size(); ++w) {
        const WorkerFigures& worker = stats.workers[w];
        // The permutations cell shows the count from its text form, digit for digit, while
        // permutationsValue is turned into a double only to serve as the sort key.
        table.addRow({numberCell(std::to_string(w + 1)),
                      numberCell(groupedDigits(worker.permutations),
                                 static_cast<double>(worker.permutationsValue)),
                      numberCell(millisecondsText(worker.timeUs.mean), worker.timeUs.mean),
                      numberCell(millisecondsText(worker.timeUs.min), worker.timeUs.min),
                      numberCell(millisecondsText(worker.timeUs.max), worker.timeUs.max),
                      numberCell(millisecondsText(worker.timeUs.standardDeviation),
                                 worker.timeUs.standardDeviation),
                      numberCell(groupedDigits(rateText(worker.permutationsPerSecond)),
                                 static_cast<double>(worker.permutationsPerSecond))});
    }
    return table.html();
}

} // namespace

std::string millisecondsTick(double microseconds) {
    const double ms = microseconds / 1000;
    char text[32];
    // Uses fewer decimals as the value grows: 250 us gives 0.250, 2500 us gives 2.50, 12300 us
    // gives 12.3 and 250000 us gives 250. Zero is tested with the largest values so that the
    // origin reads 0, not 0.000.
    std::snprintf(text, sizeof text, "%.*f",
                  ms >= 100 || ms == 0 ? 0
                  : ms >= 10           ? 1
                  : ms >= 1            ? 2
                                       : 3,
                  ms);
    return text;
}

std::string machineFacts(const platform::MachineInfo& machine) {
    return factsTable({{"CPU model", machine.cpuModel},
                       {"logical processors", std::to_string(machine.logicalProcessors)},
                       {"usable by the process", std::to_string(machine.usableProcessors)},
                       {"memory", bytesText(machine.memoryBytes)},
                       {"kernel", machine.kernel},
                       {"compiler", machine.compiler + " (" + machine.buildType + " build)"},
                       {"walk", std::string(walkFormName(defaultWalkForm))},
                       {"program version", machine.programVersion},
                       {"start time (UTC)", machine.startTime}});
}

// Takes plain text, so any markup passed in would show as literal characters.
std::string warningBox(const std::string& text) {
    return "<div class=\"warning\" role=\"note\">" + escaped(text) + "</div>\n";
}

// The order of the appends is the order on the page. The charts are skipped when they have nothing
// to draw, whereas the Runs and Workers tables are written in any case, with only their header row
// if there is nothing to list.
std::string resultPage(const ResultRecord& record, const ResultPageNotes& notes) {
    const RunStatistics& stats = record.statistics;
    std::string heading = "Permutations of N = " + std::to_string(record.job.n) + " on " +
                          pluralText(record.job.threads, "thread", "threads");
    // The title stays unescaped here because document escapes it. The label is added to the title
    // alone, so the h1 heading does not carry it.
    std::string title = heading;
    if (notes.label)
        title += " \u2014 " + *notes.label;
    std::string body = "<h1>" + escaped(heading) + "</h1>\n";
    // Builds one sentence from the notes that are set, such as "Saved result 12, labelled x, saved
    // t (UTC)". A save time on its own does not bring it up: an ID or a label is needed.
    if (notes.savedId || notes.label) {
        std::string saved = "Saved result";
        if (notes.savedId)
            saved += " " + std::to_string(*notes.savedId);
        body += "<p>" + escaped(saved);
        if (notes.label)
            body += ", labelled <q class=\"label\">" + escaped(*notes.label) + "</q>";
        if (notes.savedAt)
            body += ", saved " + escaped(*notes.savedAt) + " (UTC)";
        body += ".</p>\n";
    }

    body += "<div class=\"summary\">\n";
    body += summaryItem("N", std::to_string(record.job.n));
    body += summaryItem("median run time", millisecondsText(stats.runTimeUs.median) + " ms");
    body += summaryItem("permutations per second",
                        siNumber(static_cast<double>(stats.permutationsPerSecond)));
    body += summaryItem("threads", std::to_string(record.job.threads));
    body += summaryItem("runs", std::to_string(stats.runs) + " (+" + std::to_string(stats.warmups) +
                                    " warm-up)");
    body += "</div>\n";
    body += "<p>Permutations in a run (N!): <span class=\"long permutations\">" +
            escaped(groupedDigits(stats.permutationsPerRun)) + "</span></p>\n";
    if (!notes.facts.empty())
        body += factsTable(notes.facts);
    if (stats.warning)
        body += warningBox(*stats.warning);
    // Goes in as it is, unlike the facts and the warning, which their helpers escape. The caller
    // has to escape the texts inside it.
    body += notes.extraHtml;

    body += "<h2>Results</h2>\n<pre>" + escaped(resultsText(record)) + "</pre>\n";
    if (!stats.runFigures.empty()) {
        body += "<h2>Run times</h2>\n" + runTimesChart(stats, notes.medianInterval);
        body += "<p class=\"note\">Each dot is one measured run. The dashed line is the median";
        // Without an interval the sentence ends at the median, since the chart then has no band to
        // explain.
        if (notes.medianInterval) {
            body += "; the grey band is its " + confidenceText(notes.medianInterval->coverage) +
                    " interval, from the order statistics of the runs";
            // Uses the same limit as confidenceText, so the remark goes with the percentages that
            // are rounded down there.
            if (notes.medianInterval->coverage < 0.95)
                body += " (too few runs for a 95% one)";
        }
        body += ".</p>\n";
    }
    if (!stats.workers.empty())
        body += "<h2>Per-worker fairness</h2>\n" + fairnessChart(stats);
    body += "<h2>Statistics over the runs</h2>\n" + statisticsTable(stats);
    body += "<h2>Runs</h2>\n" + runsTable(stats);
    body += "<h2>Workers</h2>\n" + workersTable(stats);
    body += "<h2>Machine</h2>\n" + machineFacts(record.machine);
    body += "<p class=\"note\">Written by " + escaped(notes.program) + " " +
            escaped(record.machine.programVersion) + ".</p>\n";
    return document(title, body);
}

} // namespace html
