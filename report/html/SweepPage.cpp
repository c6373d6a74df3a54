/*
 * Builds the page of a sweep as one body string that document wraps at the end. Both charts scan
 * the rows for the largest thread count and value to fix their axes, then draw the reference
 * lines, the measured line and its dots, so that the dots lie on top. The table takes its header
 * and cells from the plain text report, so both show the same columns.
 */
#include "report/html/SweepPage.h"

#include "report/Format.h"
#include "report/SweepReport.h"
#include "report/html/HtmlTable.h"
#include "report/html/HtmlText.h"
#include "report/html/ResultPage.h"
#include "report/html/SvgPlot.h"

#include <algorithm>

namespace html {

namespace {

// The cast drops any fraction, so the axis below passes on whole numbers only.
std::string threadTick(double value) {
    return groupedNumber(static_cast<std::uint64_t>(value));
}

// The 5% of extra length keeps the dot of the highest thread count off the frame. Ticks between
// whole threads are dropped: for 3 threads the step is 0.5, and 0, 1, 2 and 3 remain.
Axis threadsAxis(double most) {
    Axis axis{"threads", 0, most * 1.05, threadTick};
    for (const double t : niceTicks(0, most, 8))
        if (t == std::floor(t))
            axis.ticks.push_back(t);
    return axis;
}

std::string speedupChart(const SweepResult& sweep, std::uint32_t usable) {
    // Starting from the usable count keeps its vertical line inside the frame even when the sweep
    // stopped below it.
    double mostThreads = std::max<double>(1, usable);
    double highest = 1;
    for (const SweepRow& row : sweep.rows) {
        mostThreads = std::max<double>(mostThreads, row.threads);
        highest = std::max(highest, row.speedup);
    }
    // The ideal line would dwarf a sweep that scales badly: the axis reaches past the measured
    // speedups and the usable count, not to the ideal at the last thread count.
    const double yTop =
        niceRange(0, std::max(highest, std::min<double>(mostThreads, usable)), true).second;
    // With 4 usable processors, 8 threads and a best speedup of 3, the larger of 3 and 4 is padded
    // to 4.2 and rounded up to a step of 1, so the axis ends at 5.
    SvgPlot plot("Speedup against threads", threadsAxis(mostThreads),
                 {"speedup (1-thread median / median)", 0, yTop,
                  [](double v) { return fixedText(v, v == std::floor(v) ? 0 : 1); }});
    // The plot does not clip, so the ideal line must end where it first meets the frame's right or
    // top edge. In the example above that is min(8.4, 5) = 5. Both coordinates are equal because
    // the ideal speedup is the thread count.
    const double idealEnd = std::min(mostThreads * 1.05, yTop);
    plot.line({{0, 0}, {idealEnd, idealEnd}}, "ideal speedup: equal to the thread count",
              {"#888", "6 3", 0});
    plot.verticalLine(usable, std::to_string(usable) + " usable processors",
                      std::to_string(usable) + " usable", {"#555", "2 2", 0});
    std::vector<std::pair<double, double>> points;
    for (const SweepRow& row : sweep.rows)
        points.emplace_back(row.threads, row.speedup);
    plot.line(points, "measured speedup");
    for (const SweepRow& row : sweep.rows)
        plot.dot(row.threads, row.speedup,
                 std::to_string(row.threads) + " threads: speedup " + fixedText(row.speedup, 2) +
                     ", median " + millisecondsText(row.medianRunUs) + " ms");
    plot.legend("measured", {"#000", "", 0});
    plot.legend("ideal (linear)", {"#888", "6 3", 5}, true);
    return plot.svg();
}

// Efficiency stays a fraction throughout, and only the tick text multiplies it by 100. The maximum
// starts at 1 so that the 100% line lies inside the frame; with no row above 1 the axis ends at
// 1.5, shown as 150.
std::string efficiencyChart(const SweepResult& sweep, std::uint32_t usable) {
    double mostThreads = std::max<double>(1, usable);
    double highest = 1;
    for (const SweepRow& row : sweep.rows) {
        mostThreads = std::max<double>(mostThreads, row.threads);
        highest = std::max(highest, row.efficiency);
    }
    SvgPlot plot("Efficiency against threads", threadsAxis(mostThreads),
                 {"efficiency (speedup / threads, %)", 0, niceRange(0, highest, true).second,
                  [](double v) { return fixedText(v * 100, 0); }},
                 640, 240);
    plot.horizontalLine(1, "100% efficiency: the ideal", "ideal", {"#888", "6 3", 0});
    // The line has no visible label here, only its title, as the speedup chart already labels the
    // same line.
    plot.verticalLine(usable, std::to_string(usable) + " usable processors", "",
                      {"#555", "2 2", 0});
    std::vector<std::pair<double, double>> points;
    for (const SweepRow& row : sweep.rows)
        points.emplace_back(row.threads, row.efficiency);
    plot.line(points, "measured efficiency");
    for (const SweepRow& row : sweep.rows)
        plot.dot(row.threads, row.efficiency,
                 std::to_string(row.threads) + " threads: efficiency " +
                     percentText(row.efficiency));
    return plot.svg();
}

} // namespace

// A sweep without rows still gives a complete page: the charts are left out, while the summary,
// the table's header and the machine remain.
std::string sweepPage(const SweepResult& sweep, const platform::MachineInfo& machine,
                      const std::string& program) {
    const std::string heading = "Scaling sweep of N = " + std::to_string(sweep.n);
    std::string body = "<h1>" + escaped(heading) + "</h1>\n";
    body += "<div class=\"summary\">\n";
    body += "<div>N<b>" + std::to_string(sweep.n) + "</b></div>\n";
    // Rows finished out of thread counts planned, so a sweep that stopped early shows fewer, such
    // as 2 of 4.
    body += "<div>thread counts<b>" + std::to_string(sweep.rows.size()) + " of " +
            std::to_string(sweep.threadCounts.size()) + "</b></div>\n";
    body += "<div>runs at each<b>" + std::to_string(sweep.runs) + " (+" +
            std::to_string(sweep.warmups) + " warm-up)</b></div>\n";
    body += "<div>usable processors<b>" + std::to_string(machine.usableProcessors) + "</b></div>\n";
    body += "</div>\n";
    body += "<p>Permutations in a run (N!): <span class=\"long permutations\">" +
            escaped(groupedDigits(sweep.permutations)) + "</span></p>\n";
    // The reason for the stop is the last line of the text report, so it is cut out of there
    // rather than worded again.
    if (sweep.cancelled || sweep.failure != JobFailure::none) {
        std::string stopped = sweepTableText(sweep);
        // The text ends in a newline, so the search starts one character before it and finds the
        // end of the previous line. From "a\nb\n" this takes "b\n", and the next line drops the
        // newline. Without an earlier newline rfind gives npos, npos + 1 is 0, and the whole text
        // is taken.
        stopped = stopped.substr(stopped.rfind('\n', stopped.size() - 2) + 1);
        body += warningBox(stopped.substr(0, stopped.size() - 1));
    }
    // The warning is optional, so it is tested before it is read.
    for (const SweepRow& row : sweep.rows)
        if (row.statistics.warning)
            body += warningBox(std::to_string(row.threads) +
                               (row.threads == 1 ? " thread: " : " threads: ") +
                               *row.statistics.warning);
    // The charts get at least 1 here, while the summary above shows the machine's count as it is.
    const std::uint32_t usable = std::max<std::uint32_t>(1, machine.usableProcessors);
    if (!sweep.rows.empty()) {
        body += "<h2>Speedup</h2>\n" + speedupChart(sweep, usable);
        body += "<p class=\"note\">The dashed grey line is the ideal speedup, equal to the thread "
                "count; the dotted line marks the processors usable by the process.</p>\n";
        body += "<h2>Efficiency</h2>\n" + efficiencyChart(sweep, usable);
    }
    body += "<h2>Thread counts</h2>\n";
    Table table(sweepTableHeader(), true);
    for (const SweepRow& row : sweep.rows) {
        // Cells are taken by position, so a change to the columns of the text report must be
        // followed here. Each number cell gets the shown text together with the raw figure.
        std::vector<std::string> cells = sweepTableCells(row);
        // The last cell is the rate, the one column with long numbers. It is grouped by thousands
        // here, while the text report leaves it plain.
        cells.back() = groupedDigits(cells.back());
        table.addRow({numberCell(cells[0], row.threads), numberCell(cells[1], row.medianRunUs),
                      numberCell(cells[2], row.speedup), numberCell(cells[3], row.efficiency),
                      numberCell(cells[4], static_cast<double>(row.permutationsPerSecond))});
    }
    body += table.html();
    // The two figures come in different units: the elapsed time in microseconds, the sum of the
    // jobs' durations in milliseconds.
    body += "<p>Sweep time: " + escaped(millisecondsText(static_cast<double>(sweep.elapsedUs))) +
            " ms elapsed; the jobs' own durations add up to " +
            groupedNumber(sweep.jobsDurationMs) + " ms.</p>\n";
    body += "<h2>Machine</h2>\n" + machineFacts(machine);
    body += "<p class=\"note\">Written by " + escaped(program) + " " +
            escaped(machine.programVersion) + ".</p>\n";
    return document(heading, body);
}

} // namespace html
