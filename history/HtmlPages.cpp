/*
 * Turns results into HTML pages and returns each as one string, for a single result, for a
 * comparison of two, or for a listing of the history. The pages are put together from top to
 * bottom: headings and figures go straight into the body, tables and SVG charts are built apart
 * and appended, and html::document or html::resultPage wraps the whole. The listing expects its
 * entries newest first, since its chart, its table and its summary of older results all read that
 * order. Moments come in as ISO text, become seconds since 1970 for the time axis, and are turned
 * back into UTC text for its labels.
 */
#include "history/HtmlPages.h"

#include "engine/RunStatistics.h"
#include "history/RankStatistics.h"
#include "report/Format.h"
#include "report/html/HtmlTable.h"
#include "report/html/HtmlText.h"
#include "report/html/SvgPlot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <map>

namespace history {

namespace {

using html::escaped;

// Zero counts as a rise and gets a plus, so that each change shown is marked as one; for a
// negative fraction nothing is put before percentText's own text.
std::string signedPercent(double fraction) {
    std::string text = fraction >= 0 ? "+" : "";
    text += percentText(fraction, 1);
    return text;
}

// An interval that covers more than asked is still called 95%. A lower coverage is rounded down,
// so that the text does not claim more than the interval has: 0.9375 becomes 93.75, then "93%".
std::string confidenceText(double coverage) {
    return coverage >= 0.95 ? "95%" : fixedText(std::floor(coverage * 100), 0) + "%";
}

// Three decimals would print a value such as 0.0004 as 0.000, which reads as an impossible zero,
// so anything below 0.001 is given as a bound instead.
std::string pText(double p) {
    return p < 0.001 ? "p < 0.001" : "p = " + fixedText(p, 3);
}

// Adds one side's row to table; the cells must stay in the order of the column headings that
// comparisonHtmlPage gives that table. The interval's coverage is named only when it falls short
// of 0.95, so a side with 0.9375 gets " (93%)" after its bounds.
std::string sideFacts(const char* letter, const ComparisonSide& side, const SideFigures& figures,
                      html::Table& table) {
    const ResultFigures& f = side.figures;
    table.addRow(
        {{letter},
         {side.name},
         html::numberCell(std::to_string(f.n)),
         html::numberCell(std::to_string(f.threads)),
         html::numberCell(std::to_string(f.runs)),
         html::numberCell(millisecondsText(figures.medianUs), figures.medianUs),
         html::numberCell(millisecondsText(figures.medianInterval.low) + " to " +
                          millisecondsText(figures.medianInterval.high) +
                          (figures.medianInterval.coverage < 0.95
                               ? " (" + confidenceText(figures.medianInterval.coverage) + ")"
                               : "")),
         {machineKeyText(f.machine)}});
    return {};
}

// Draws the two sides as two rows over one shared time axis, so that their runs and medians can be
// compared by eye.
std::string stripsChart(const Comparison& c) {
    const std::vector<double>& a = c.baseline.figures.runTimesUs;
    const std::vector<double>& b = c.contender.figures.runTimesUs;
    // The range starts from the bounds of both intervals and is then widened by the runs, so the
    // grey boxes fit on the axis as well as the marks, and there is a range even for a side
    // without run times.
    double low =
        std::min(c.baselineFigures.medianInterval.low, c.contenderFigures.medianInterval.low);
    double high =
        std::max(c.baselineFigures.medianInterval.high, c.contenderFigures.medianInterval.high);
    for (const double t : a) {
        low = std::min(low, t);
        high = std::max(high, t);
    }
    for (const double t : b) {
        low = std::min(low, t);
        high = std::max(high, t);
    }
    const auto [xLow, xHigh] = html::niceRange(low, high, false);
    // A sits at height 1 and B at 2; the tick text tells them apart at 1.5. The tallest thing
    // drawn, the median line, reaches 0.35 to either side, so the rows span 0.65 to 2.35 and stay
    // apart and inside the axis.
    html::Axis y{"result", 0.4, 2.6, [](double v) { return v < 1.5 ? "A" : "B"; }, {1, 2}};
    html::SvgPlot plot("Run times of A and B",
                       {"run time (ms)", xLow, xHigh, html::millisecondsTick}, std::move(y), 640,
                       220);
    const auto side = [&](double at, const char* letter, const std::vector<double>& times,
                          const SideFigures& figures, const html::SeriesStyle& style) {
        plot.bar(figures.medianInterval.low, figures.medianInterval.high, at - 0.3, at + 0.3,
                 std::string(letter) + ": " + confidenceText(figures.medianInterval.coverage) +
                     " interval of the median, " + millisecondsText(figures.medianInterval.low) +
                     " to " + millisecondsText(figures.medianInterval.high) + " ms",
                 "#ddd");
        plot.line({{figures.medianUs, at - 0.35}, {figures.medianUs, at + 0.35}},
                  std::string(letter) + ": median " + millisecondsText(figures.medianUs) + " ms",
                  {"#000", "", 0}, 2.5);
        // Runs with the same time would hide each other: each run a little above the last.
        for (std::size_t r = 0; r < times.size(); ++r) {
            // Seven heights in turn, from -0.18 to 0.18: run 1 gets (0 - 3) * 0.06 = -0.18, run 4
            // the middle, run 7 0.18, and run 8 starts again at -0.18. All lie within the box's
            // 0.3. The remainder is made a double before 3 is taken off, because an unsigned
            // difference would wrap below zero.
            const double offset = (static_cast<double>(r % 7) - 3) * 0.06;
            plot.dot(times[r], at + offset,
                     std::string(letter) + " run " + std::to_string(r + 1) + ": " +
                         millisecondsText(times[r]) + " ms",
                     style);
        }
    };
    side(1, "A", a, c.baselineFigures, {"#555", "", 0});
    side(2, "B", b, c.contenderFigures, {"#000", "", 1});
    return plot.svg();
}

// Draws the interval of the change and the measured change on one row, as fractions that only the
// tick text multiplies by 100.
std::string changeChart(const Comparison& c) {
    // Zero is always part of the range, so that the "no change" line is on the chart: an interval
    // of 0.02 to 0.05 gives an axis from at most 0, and the distance from no change can be seen.
    const double low = std::min({0.0, c.changeInterval.low, c.medianChange});
    const double high = std::max({0.0, c.changeInterval.high, c.medianChange});
    const auto [xLow, xHigh] = html::niceRange(low, high, false);
    // Whole percents unless the whole axis spans less than ten.
    const int decimals = xHigh - xLow < 0.1 ? 1 : 0;
    // The vertical axis carries no meaning: it runs from 0 to 2 without ticks, only to place the
    // bar and the dot around 1.
    html::SvgPlot plot("Change of B's median against A's",
                       {"change of the median run time (%; above 0 is slower)", xLow, xHigh,
                        [decimals](double v) { return fixedText(v * 100, decimals); }},
                       {"", 0, 2, [](double) { return std::string(); }, {}}, 640, 150);
    plot.verticalLine(0, "no change", "no change", {"#888", "6 3", 0});
    plot.bar(c.changeInterval.low, c.changeInterval.high, 0.7, 1.3,
             confidenceText(c.changeInterval.coverage) +
                 " interval of the change: " + signedPercent(c.changeInterval.low) + " to " +
                 signedPercent(c.changeInterval.high),
             "#bbb");
    plot.dot(c.medianChange, 1, "measured change: " + signedPercent(c.medianChange),
             {"#000", "", 3});
    return plot.svg();
}

} // namespace

// Fills in the median's interval and leaves the rest of the page to html::resultPage. notes is a
// copy, so the caller's notes stay as they were.
std::string resultHtmlPage(const ResultRecord& record, html::ResultPageNotes notes) {
    std::vector<double> times;
    for (const RunFigures& run : record.statistics.runFigures)
        times.push_back(static_cast<double>(run.timeUs));
    // Without runs there is no median to bound, and notes keeps whatever interval the caller gave.
    // The sorting touches only the local copy of the times; the record keeps its runs in their own
    // order.
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        const Interval interval = medianInterval95(times);
        notes.medianInterval = html::MedianInterval{interval.low, interval.high, interval.coverage};
    }
    return html::resultPage(record, notes);
}

// Puts the verdict on the change first, then the figures, the charts and the plain text of the
// same comparison. Text that goes straight into the body passes through escaped, because names and
// warnings may hold characters that HTML would read as markup; new text added here needs the same.
std::string comparisonHtmlPage(const Comparison& c, const ComparisonPageNotes& notes) {
    const std::string heading = "Comparison of run times: B against A";
    std::string body = "<h1>" + escaped(heading) + "</h1>\n";
    // A change that is not significant shows as "~" in place of a number, so that noise is not
    // read as a result; the measured value still appears in the sentence below the summary.
    const std::string change = c.significant ? signedPercent(c.medianChange) : "~";
    body += "<div class=\"summary\">\n";
    body += "<div>change of the median<b class=\"change\">" + escaped(change) + "</b></div>\n";
    body += "<div>" + escaped(confidenceText(c.changeInterval.coverage)) + " interval<b>" +
            escaped(signedPercent(c.changeInterval.low) + " to " +
                    signedPercent(c.changeInterval.high)) +
            "</b></div>\n";
    body += "<div>Mann-Whitney U test<b>" + escaped(pText(c.test.pValue)) + "</b></div>\n";
    body += "<div>runs<b>" + std::to_string(c.baseline.figures.runs) + " + " +
            std::to_string(c.contender.figures.runs) + "</b></div>\n";
    body += "</div>\n";
    body += "<p>" +
            escaped(c.significant
                        ? "The change is more than the noise of the runs (p at most " +
                              fixedText(significanceLevel, 2) + ")."
                        : "\"~\": the change is not more than the noise of the runs (measured " +
                              signedPercent(c.medianChange) + ").") +
            "</p>\n";
    // The verdict is optional: without one in notes the page goes straight on to the warnings.
    if (notes.verdict)
        body += "<div class=\"warning verdict\" role=\"status\"><strong>Verdict:</strong> " +
                escaped(*notes.verdict) + "</div>\n";
    for (const std::string& warning : c.warnings)
        body += html::warningBox("Warning: " + warning);
    html::Table table({"", "result", "N", "threads", "runs", "median (ms)",
                       "interval of the median (ms)", "machine"});
    // Both rows have to be added before table.html() is taken below, and A comes first, to match
    // the charts.
    sideFacts("A", c.baseline, c.baselineFigures, table);
    sideFacts("B", c.contender, c.contenderFigures, table);
    body += "<h2>The two results</h2>\n" + table.html();
    body += "<h2>Run times</h2>\n" + stripsChart(c);
    body += "<p class=\"note\">Each mark is one run; the thick line is each side's median, the "
            "grey box its interval.</p>\n";
    body += "<h2>Change</h2>\n" + changeChart(c);
    body += "<h2>As text</h2>\n<pre>" + escaped(comparisonText(c)) + "</pre>\n";
    body += "<p class=\"note\">Written by " + escaped(notes.program) + ".</p>\n";
    return html::document(heading, body);
}

// Reads the moment by fixed positions, as in "2026-12-22T06:25:31Z", and counts it as UTC. The
// characters between the fields and after the seconds are not looked at. A text that is too short
// or has a field that is no number gives nullopt, as does a month outside 1 to 12.
std::optional<double> isoSeconds(std::string_view iso) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length is checked before a pointer is formed, so a short text is never read past its
    // end. from_chars stops at the first character that is no digit and calls that a success,
    // hence the second check that it reached the field's end: "1x" fails.
    const auto field = [&](std::size_t at, std::size_t length, int& out) {
        if (iso.size() < at + length)
            return false;
        const auto [end, error] = std::from_chars(iso.data() + at, iso.data() + at + length, out);
        return error == std::errc() && end == iso.data() + at + length;
    };
    if (!field(0, 4, year) || !field(5, 2, month) || !field(8, 2, day) || !field(11, 2, hour) ||
        !field(14, 2, minute) || !field(17, 2, second) || month < 1 || month > 12)
        return std::nullopt;
    // Days from 1970-01-01 of a proleptic Gregorian date.
    const int y = year - (month <= 2 ? 1 : 0);
    // Years here start in March, so January and February belong to the year before. Integer
    // division rounds toward zero; taking 399 off a negative year makes it round down instead, so
    // that year -1 falls in era -1 and yearOfEra stays within 0 to 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    // Counted from 1 March as day 0, which puts a leap day at the very end of the year, where it
    // shifts no other date. 1 April is month 1 here: (153 + 2) / 5 = 31, the days of March.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    // No term for the 400-year leap day is needed, because yearOfEra never reaches 400.
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 days lie between 1 March of year 0 and 1970-01-01.
    // Checked with that date: era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 584388 +
    // 135080 - 719468 = 0.
    const double days = era * 146097.0 + dayOfEra - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

namespace {

// One line of the rate chart. The order of points matters beyond drawing: thinned takes the first
// and last of them as the ends of the time span.
struct Series {
    std::string name;
    std::vector<std::pair<double, double>> points; // (seconds, permutations/s), oldest first
};

// A moment in seconds since 1970, in UTC, as strftime's format writes it.
std::string utcText(double seconds, const char* format) {
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&moment, &fields);
    // The longest format used here gives 16 characters for a four-digit year. strftime leaves the
    // buffer's contents undefined when the text does not fit, so a longer format needs more room
    // here.
    char text[32];
    std::strftime(text, sizeof text, format, &fields);
    return text;
}

std::string dateText(double seconds) {
    return utcText(seconds, "%Y-%m-%d");
}

std::string dateTimeText(double seconds) {
    return utcText(seconds, "%Y-%m-%d %H:%M");
}

// The series cut into count slices of equal time, each slice one point: its middle moment and
// its median rate.
std::vector<std::pair<double, double>> thinned(const std::vector<std::pair<double, double>>& points,
                                               std::size_t count) {
    if (points.size() <= count)
        return points;
    const double first = points.front().first;
    // Slices are equal in time, not in number of points: results from 0 to 100 s cut into 4 give a
    // width of 25 s, and a busy slice becomes one point just as a sparse one does.
    const double width = (points.back().first - first) / static_cast<double>(count);
    std::vector<std::pair<double, double>> out;
    std::size_t i = 0;
    for (std::size_t slice = 0; slice < count && i < points.size(); ++slice) {
        // The last slice has no end. A slice excludes its own end, so with a computed one the
        // newest point, which lies exactly on it, would be dropped.
        const double end = slice + 1 == count ? HUGE_VAL : first + width * double(slice + 1);
        std::vector<double> rates;
        double moments = 0;
        // i goes on from where the previous slice stopped, so each point is used once and the
        // whole takes one pass. This works only on points sorted by time.
        for (; i < points.size() && points[i].first < end; ++i) {
            rates.push_back(points[i].second);
            moments += points[i].first;
        }
        // A slice in which nothing was saved gives no point, so the outcome can be shorter than
        // count and the line runs straight across the gap.
        if (rates.empty())
            continue;
        std::sort(rates.begin(), rates.end());
        // The moment is the mean of the slice's own moments, not the centre of the slice, so the
        // point sits where its results are: 0, 10 and 20 s give 10 s.
        out.emplace_back(moments / double(rates.size()), percentile(rates, 0.5));
    }
    return out;
}

// Thins long series in place, so the caller's points are changed afterwards. thinnedAny is only
// ever set to true; the caller has to start it at false.
std::string rateChart(std::vector<Series>& series, std::size_t pointsPerSeries, bool& thinnedAny) {
    // The ranges are taken from all points before any thinning, so the axes show the true span and
    // the fastest result even where the drawn line no longer touches them.
    double first = HUGE_VAL, last = -HUGE_VAL, highest = 0;
    for (const Series& s : series)
        for (const auto& [t, rate] : s.points) {
            first = std::min(first, t);
            last = std::max(last, t);
            highest = std::max(highest, rate);
        }
    // Results less than an hour apart get half an hour more on each side. A single result would
    // otherwise make an axis of no width; now it sits in the middle of an hour.
    if (last - first < 3600) {
        first -= 1800;
        last += 1800;
    }
    const auto [yLow, yHigh] = html::niceRange(0, highest, true);
    html::Axis x{"saved (UTC)", first, last, dateText};
    const double span = last - first;
    // The ticks stand in the middle of each quarter, at 1/8, 3/8, 5/8 and 7/8 of the span, which
    // keeps their long labels away from the chart's ends.
    for (int i = 0; i < 4; ++i)
        x.ticks.push_back(first + span * (2 * i + 1) / 8);
    // Neighbouring ticks are a quarter of the span apart. Below four days that is less than a day,
    // and two ticks could show the same date, so the time of day is added.
    if (span < 4 * 86400)
        x.tickText = dateTimeText;
    html::SvgPlot plot("Permutations per second over time, one line per machine and N",
                       std::move(x), {"permutations per second", yLow, yHigh, html::siNumber}, 720,
                       340);
    // Beyond a dozen series the legend would cover the chart: the rest are drawn in light grey.
    constexpr std::size_t namedSeries = 12;
    for (std::size_t i = 0; i < series.size(); ++i) {
        Series& s = series[i];
        // The caller orders the series by their newest result, so those with a colour and a name
        // are the ones saved to most recently.
        const bool named = i < namedSeries;
        html::SeriesStyle style = named ? html::seriesStyle(i) : html::SeriesStyle{"#bbb", "", 0};
        // Done before drawing, so that the line and the dots below use the same reduced points.
        if (s.points.size() > pointsPerSeries) {
            s.points = thinned(s.points, pointsPerSeries);
            thinnedAny = true;
        }
        plot.line(s.points, s.name, style, 1.2);
        // Dots only where they can be told apart.
        if (s.points.size() <= 60)
            for (const auto& [t, rate] : s.points)
                plot.dot(t, rate,
                         s.name + ", " + dateTimeText(t) + ": " + html::siNumber(rate) +
                             " permutations/s",
                         style);
        if (named)
            plot.legend(s.name, style);
    }
    // One grey entry stands for all the unnamed lines: 15 series give 12 names and "3 more
    // series".
    if (series.size() > namedSeries)
        plot.legend(std::to_string(series.size() - namedSeries) + " more series", {"#bbb", "", 0});
    return plot.svg();
}

// "2026-12-22T06:25:31Z" as "2026-12-22 06:25:31", which wraps less in a table cell.
std::string shownMoment(std::string iso) {
    // Anything of another shape is returned unchanged. The length comes first in the test, as the
    // two characters may be read only once it is known.
    if (iso.size() == 20 && iso[10] == 'T' && iso[19] == 'Z') {
        iso[10] = ' ';
        iso.pop_back();
    }
    return iso;
}

// Also the key by which results are grouped, in the chart as in the summary of older ones: results
// with the same N, CPU model and usable processors belong together, whatever their threads or
// label. A change to this text changes the grouping.
std::string seriesName(const HistoryEntry& entry) {
    return "N = " + std::to_string(entry.figures.n) + ", " + entry.figures.machine.cpuModel + " (" +
           std::to_string(entry.figures.machine.usableProcessors) + " usable)";
}

} // namespace

// entries must be newest first. filter is only shown as text; the entries are not filtered here.
// An empty list still gives a page, with the table's headings but no chart.
std::string historyHtmlPage(const std::vector<HistoryEntry>& entries, const std::string& path,
                            const std::optional<std::string>& filter,
                            const HistoryPageLimits& limits) {
    const std::string heading = "Saved results";
    std::string body = "<h1>" + escaped(heading) + "</h1>\n";
    body += "<p>" + html::groupedNumber(entries.size()) +
            (entries.size() == 1 ? " result" : " results") +
            " in the history <code class=\"long\">" + escaped(path) + "</code>";
    if (filter)
        body += ", listed by " + escaped(*filter);
    body += ".</p>\n";

    // One series per machine and N, in the order of their newest result.
    std::map<std::string, std::size_t> seriesIndex;
    std::vector<Series> series;
    for (const HistoryEntry& entry : entries) {
        const std::string name = seriesName(entry);
        // emplace leaves a known name's index alone and otherwise stores the place the new series
        // is about to take. Indices are kept rather than pointers, because series moves its
        // elements as it grows.
        const auto [found, added] = seriesIndex.emplace(name, series.size());
        if (added)
            series.push_back({name, {}});
        // A result whose moment cannot be read, or that has no rate, is left out of the chart
        // only; the table or the summary still counts it.
        const std::optional<double> at = isoSeconds(entry.savedAt);
        if (at && entry.figures.permutationsPerSecond)
            series[found->second].points.emplace_back(*at, *entry.figures.permutationsPerSecond);
    }
    // The points were collected newest first; the chart and its thinning need them oldest first.
    for (Series& s : series)
        std::reverse(s.points.begin(), s.points.end());
    bool thinnedAny = false;
    if (!entries.empty()) {
        body += "<h2>Permutations per second over time</h2>\n" +
                rateChart(series, limits.pointsPerSeries, thinnedAny);
        if (thinnedAny)
            body += "<p class=\"note\">Thinned: a line of more than " +
                    html::groupedNumber(limits.pointsPerSeries) + " results is drawn through " +
                    html::groupedNumber(limits.pointsPerSeries) +
                    " points, each the median of the results saved in its slice of time.</p>\n";
    }

    // With 250 entries and a limit of 100 rows, the table lists the first 100 and the summary
    // takes the other 150, so each result appears in exactly one of the two.
    const std::size_t shown = std::min(entries.size(), limits.tableRows);
    body += "<h2>Results</h2>\n";
    if (shown < entries.size())
        body += "<p class=\"note\">Summarised: the table lists the newest " +
                html::groupedNumber(shown) + " results; the older " +
                html::groupedNumber(entries.size() - shown) +
                " are summarised below, one row per machine and N.</p>\n";
    html::Table table({"id", "saved (UTC)", "label", "N", "threads", "runs", "median (ms)",
                       "permutations/s", "machine"},
                      true);
    for (std::size_t i = 0; i < shown; ++i) {
        const HistoryEntry& entry = entries[i];
        const ResultFigures& f = entry.figures;
        // A result without a rate is shown as "inf", with no number beside the text.
        table.addRow(
            {html::numberCell(std::to_string(entry.id)),
             {shownMoment(entry.savedAt)},
             {entry.label.value_or("")},
             html::numberCell(std::to_string(f.n)),
             html::numberCell(std::to_string(f.threads)),
             html::numberCell(std::to_string(f.runs)),
             html::numberCell(millisecondsText(f.medianUs), f.medianUs),
             f.permutationsPerSecond ? html::numberCell(html::siNumber(*f.permutationsPerSecond),
                                                        *f.permutationsPerSecond)
                                     : html::numberCell("inf"),
             {f.machine.cpuModel + ", " + std::to_string(f.machine.usableProcessors) + " usable"}});
    }
    body += table.html();

    if (shown < entries.size()) {
        struct Summary {
            std::size_t count = 0;
            std::string oldest, newest;
            std::vector<double> rates;
        };
        // The map sorts the rows by the text of their name, not by number: "N = 10" comes before
        // "N = 9".
        std::map<std::string, Summary> older;
        for (std::size_t i = shown; i < entries.size(); ++i) {
            Summary& s = older[seriesName(entries[i])];
            // Entries run from new to old, so the first one of a group sets its newest moment, and
            // each one overwrites the oldest until the last remains.
            if (s.count++ == 0)
                s.newest = entries[i].savedAt;
            s.oldest = entries[i].savedAt;
            // rates can hold fewer values than count, as results without a rate are left out of
            // the slowest, median and fastest.
            if (entries[i].figures.permutationsPerSecond)
                s.rates.push_back(*entries[i].figures.permutationsPerSecond);
        }
        html::Table summary({"machine and N", "results", "oldest (UTC)", "newest (UTC)",
                             "slowest permutations/s", "median permutations/s",
                             "fastest permutations/s"},
                            true);
        for (auto& [name, s] : older) {
            std::sort(s.rates.begin(), s.rates.end());
            // percentile takes the sorted rates: 0 is the slowest, 0.5 the median, 1 the fastest.
            // A group in which no result has a rate gets blank cells, as there is nothing to pick
            // from.
            const auto rate = [&](double fraction) {
                return s.rates.empty()
                           ? html::numberCell("")
                           : html::numberCell(html::siNumber(percentile(s.rates, fraction)),
                                              percentile(s.rates, fraction));
            };
            summary.addRow({{name},
                            html::numberCell(html::groupedNumber(s.count), double(s.count)),
                            {shownMoment(s.oldest)},
                            {shownMoment(s.newest)},
                            rate(0),
                            rate(0.5),
                            rate(1)});
        }
        body += "<h2>Older results, summarised</h2>\n" + summary.html();
    }
    body += "<p class=\"note\">Written by quorvex-run.</p>\n";
    return html::document(heading, body);
}

} // namespace history
