/*
 * Builds a chart as SVG text in two separate buffers. A caller picks ranges, ticks and styles with
 * the free functions and constructs the plot. The drawing methods then map data values through px
 * and py and append finished elements to marks_, while legend entries go to legend_. svg writes
 * the frame and grid first, then marks_, then legend_, so a later mark covers an earlier one and
 * both lie over the grid.
 */
#include "report/html/SvgPlot.h"

#include "report/html/HtmlText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace html {

namespace {

// Space around the frame, in SVG units. px, py and svg subtract the same four values, so marks,
// grid and frame stay aligned. At the default 640 by 300 the frame is 522 wide and 224 high. The
// left margin is the widest because it holds the y tick labels and the turned axis name.
constexpr double leftMargin = 78;
constexpr double rightMargin = 40;
constexpr double topMargin = 30;
constexpr double bottomMargin = 46;

// Rounds to a tenth of an SVG unit, which keeps the markup short. snprintf is bounded by the
// buffer and ends the text with a null.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string titled(std::string_view title) {
    return "<title>" + escaped(title) + "</title>";
}

// Starts with a space so that it can follow another attribute directly. Grey and dash are written
// as they stand, so they must be plain attribute text.
std::string strokeOf(const SeriesStyle& style, double width) {
    std::string out = " stroke=\"" + style.grey + "\" stroke-width=\"" + number(width) + "\"";
    // A solid line gets no dash attribute at all.
    if (!style.dash.empty())
        out += " stroke-dasharray=\"" + style.dash + "\"";
    return out;
}

// An Axis without a tickText holds an empty std::function, which tests false here; calling it
// would throw.
std::string tickLabel(const Axis& axis, double value) {
    return axis.tickText ? axis.tickText(value) : siNumber(value);
}

} // namespace

// The grey changes with each index, the dash after every three, the marker with a period of five.
// Grey and dash together repeat after 12 series, all three together after 60. Index 7 gives #555
// (7 % 3 = 1), dash "2 2" (7 / 3 = 2) and marker 2.
SeriesStyle seriesStyle(std::size_t index) {
    static const char* const greys[] = {"#000", "#555", "#888"};
    static const char* const dashes[] = {"", "6 3", "2 2", "9 3 2 3"};
    return {greys[index % 3], dashes[(index / 3) % 4], index % 5};
}

// The step is the smallest of 1, 2, 5 or 10 times a power of ten that is not below the range
// divided by count. For 0 to 10 and count 5 the rough step is 2 and the power 1, so the ticks are
// 0, 2, 4, 6, 8, 10. An empty or reversed range, or a NaN, gives the single tick low.
std::vector<double> niceTicks(double low, double high, int count) {
    if (!(high > low))
        return {low};
    const double rough = (high - low) / std::max(1, count);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    // The rough step lies between power and 10 * power, so the factor 10 is the last resort, as
    // for a rough step of 7.
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough)
            break;
    }
    std::vector<double> ticks;
    // The slack of a billionth of a step keeps end ticks that rounding has pushed just past low or
    // high. A sum that should be zero but misses it by rounding becomes a plain 0, so that its
    // label is not a tiny number.
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step)
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0 : t);
    return ticks;
}

// A count of 0 gives no ticks, which an Axis takes as a request for its default steps.
std::vector<double> countTicks(std::size_t count) {
    std::vector<double> ticks;
    if (count <= 12) {
        for (std::size_t i = 1; i <= count; ++i)
            ticks.push_back(static_cast<double>(i));
        return ticks;
    }
    // Only whole item numbers are kept, and item 1 itself may have no tick: a count of 13 gives a
    // step of 2 and the ticks 2, 4 and so on to 12.
    for (const double t : niceTicks(1, static_cast<double>(count), 8))
        if (t >= 1 && std::fabs(t - std::round(t)) < 1e-6)
            ticks.push_back(std::round(t));
    return ticks;
}

// Widens the range by 5% at its ends, then moves them outwards to whole steps. For 10 to 12
// without fromZero the padded range is 9.9 to 12.1, the step 0.5 and the result 9.5 to 12.5.
std::pair<double, double> niceRange(double low, double high, bool fromZero) {
    if (fromZero)
        low = std::min(0.0, low);
    // A single value still needs a range of some width: 5 becomes 4.5 to 5.5, and 0 with fromZero
    // becomes 0 to 1.
    if (!(high > low)) {
        const double pad = low == 0 ? 1 : std::fabs(low) * 0.1;
        return {fromZero ? low : low - pad, high + pad};
    }
    const double pad = (high - low) * 0.05;
    // With fromZero and no negative data the lower end stays exactly 0, without room below it.
    if (!fromZero || low < 0)
        low -= pad;
    high += pad;
    const std::vector<double> ticks = niceTicks(low, high);
    // The step is read back from the ticks. With fewer than two of them the range itself serves as
    // the step, which keeps the divisor below above zero.
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : high - low;
    return {fromZero && low >= 0 ? low : std::floor(low / step) * step,
            std::ceil(high / step) * step};
}

// An axis whose high is not above its low is given a length of 1, since px and py divide by that
// length. The negated comparison also replaces a high that is NaN.
SvgPlot::SvgPlot(std::string title, Axis x, Axis y, int width, int height)
    : title_(std::move(title)), x_(std::move(x)), y_(std::move(y)), width_(width), height_(height) {
    if (!(x_.high > x_.low))
        x_.high = x_.low + 1;
    if (!(y_.high > y_.low))
        y_.high = y_.low + 1;
}

// Does not clamp: a value outside the axis lands outside the frame. On an axis from 0 to 10 and
// the default width, 5 maps to 78 + 0.5 * 522 = 339.
double SvgPlot::px(double x) const {
    return leftMargin + (x - x_.low) / (x_.high - x_.low) * (width_ - leftMargin - rightMargin);
}

// SVG counts y downwards, so the value is subtracted from the bottom edge. At the default height
// the axis runs from 254 at low up to 30 at high.
double SvgPlot::py(double y) const {
    return height_ - bottomMargin -
           (y - y_.low) / (y_.high - y_.low) * (height_ - topMargin - bottomMargin);
}

// Returns only the opening tag, so that dot can put a title inside the element. The caller must
// add closing with the same marker number.
std::string SvgPlot::marker(double cx, double cy, const SeriesStyle& style) const {
    const std::string fill = " fill=\"" + style.grey + "\"";
    const std::string x = number(cx);
    const std::string y = number(cy);
    switch (style.marker) {
    case 1:
        return "<rect x=\"" + number(cx - 3) + "\" y=\"" + number(cy - 3) +
               "\" width=\"6\" height=\"6\"" + fill + ">";
    // The path starts at the apex, 4 above the centre, and its base lies 3 below the centre.
    case 2:
        return "<path d=\"M" + x + " " + number(cy - 4) + "l4 7h-8z\"" + fill + ">";
    case 3:
        return "<path d=\"M" + x + " " + number(cy - 4) + "l4 4l-4 4l-4 -4z\"" + fill + ">";
    // A cross has no area to fill, so it is stroked. The series' dash is left out, as it would
    // break up such short strokes.
    case 4:
        return "<path d=\"M" + number(cx - 3) + " " + number(cy - 3) + "l6 6m0 -6l-6 6\"" +
               strokeOf({style.grey, "", 0}, 1.5) + ">";
    default:
        return "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"3.5\"" + fill + ">";
    }
}

// Must pair with the elements that marker opens: a new shape needs its case in both switches.
// Numbers without a case end as a circle in both.
static std::string closing(std::size_t marker) {
    switch (marker) {
    case 1:
        return "</rect>";
    case 2:
    case 3:
    case 4:
        return "</path>";
    default:
        return "</circle>";
    }
}

void SvgPlot::dot(double x, double y, std::string_view title, const SeriesStyle& style) {
    marks_ += marker(px(x), py(y), style) + titled(title) + closing(style.marker) + "\n";
}

void SvgPlot::line(const std::vector<std::pair<double, double>>& points, std::string_view title,
                   const SeriesStyle& style, double width) {
    if (points.empty())
        return;
    std::string path;
    for (const auto& [x, y] : points) {
        path += path.empty() ? 'M' : 'L';
        path += number(px(x));
        path += ' ';
        path += number(py(y));
    }
    marks_ += "<path d=\"" + path + "\" fill=\"none\"" + strokeOf(style, width) + ">" +
              titled(title) + "</path>\n";
}

// The ends may come in either order, because the larger value has the smaller SVG y. The height is
// at least 1, so that a band of no width stays visible.
void SvgPlot::horizontalBand(double y0, double y1, std::string_view title) {
    const double top = py(std::max(y0, y1));
    const double bottom = py(std::min(y0, y1));
    marks_ += "<rect x=\"" + number(leftMargin) + "\" y=\"" + number(top) + "\" width=\"" +
              number(width_ - leftMargin - rightMargin) + "\" height=\"" +
              number(std::max(1.0, bottom - top)) + "\" fill=\"#ddd\">" + titled(title) +
              "</rect>\n";
}

void SvgPlot::horizontalLine(double y, std::string_view title, std::string_view label,
                             const SeriesStyle& style) {
    const std::string yText = number(py(y));
    marks_ += "<line x1=\"" + number(leftMargin) + "\" x2=\"" + number(width_ - rightMargin) +
              "\" y1=\"" + yText + "\" y2=\"" + yText + "\"" + strokeOf(style, 1.5) + ">" +
              titled(title) + "</line>\n";
    // An empty label leaves only the line and its title. Otherwise the text ends 4 units inside
    // the right edge, just above the line.
    if (!label.empty())
        marks_ += "<text x=\"" + number(width_ - rightMargin - 4) + "\" y=\"" + number(py(y) - 4) +
                  "\" text-anchor=\"end\">" + escaped(label) + "</text>\n";
}

void SvgPlot::verticalLine(double x, std::string_view title, std::string_view label,
                           const SeriesStyle& style) {
    const std::string xText = number(px(x));
    marks_ += "<line x1=\"" + xText + "\" x2=\"" + xText + "\" y1=\"" + number(topMargin) +
              "\" y2=\"" + number(height_ - bottomMargin) + "\"" + strokeOf(style, 1.5) + ">" +
              titled(title) + "</line>\n";
    if (!label.empty()) {
        // Left of the line in the right half, so that the label stays inside the frame.
        const bool left = px(x) > width_ / 2.0;
        marks_ += "<text x=\"" + number(px(x) + (left ? -4 : 4)) + "\" y=\"" +
                  number(topMargin + 12) + "\"" + (left ? " text-anchor=\"end\"" : "") + ">" +
                  escaped(label) + "</text>\n";
    }
}

// Mind the parameter order: both x values come first, then both y values. Opposite corners may be
// swapped, and width and height are at least 1, so that a value of zero still shows a sliver with
// its title.
void SvgPlot::bar(double x0, double x1, double y0, double y1, std::string_view title,
                  std::string_view fill) {
    const double left = px(std::min(x0, x1));
    const double right = px(std::max(x0, x1));
    const double top = py(std::max(y0, y1));
    const double bottom = py(std::min(y0, y1));
    marks_ += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" +
              number(std::max(1.0, right - left)) + "\" height=\"" +
              number(std::max(1.0, bottom - top)) + "\" fill=\"" + std::string(fill) +
              "\" stroke=\"#333\" stroke-width=\"0.5\">" + titled(title) + "</rect>\n";
}

// Entries stack downwards inside the frame from its left edge, 16 units apart: the first at y =
// 38, the second at 54. legendEntries_ counts them for this spacing.
void SvgPlot::legend(std::string_view text, const SeriesStyle& style, bool withLine) {
    const double y = topMargin + 8 + 16 * static_cast<double>(legendEntries_++);
    const double x = leftMargin + 10;
    if (withLine)
        legend_ += "<line x1=\"" + number(x) + "\" x2=\"" + number(x + 24) + "\" y1=\"" +
                   number(y) + "\" y2=\"" + number(y) + "\"" + strokeOf(style, 1.5) + "></line>";
    // The marker sits in the middle of the 24-unit sample line and is closed at once, without a
    // title.
    legend_ += marker(x + 12, y, style) + closing(style.marker);
    legend_ += "<text x=\"" + number(x + 30) + "\" y=\"" + number(y + 4) + "\">" + escaped(text) +
               "</text>\n";
}

// Changes no member, so it can be called again after further marks. The title is written twice: as
// the SVG's own title element and as visible text above the frame.
std::string SvgPlot::svg() const {
    const double plotLeft = leftMargin;
    const double plotRight = width_ - rightMargin;
    const double plotTop = topMargin;
    const double plotBottom = height_ - bottomMargin;
    std::string out = "<svg viewBox=\"0 0 " + std::to_string(width_) + " " +
                      std::to_string(height_) + "\" width=\"" + std::to_string(width_) +
                      "\" height=\"" + std::to_string(height_) + "\" role=\"img\">" +
                      titled(title_) + "\n";
    out += "<text x=\"" + number(width_ / 2.0) +
           "\" y=\"18\" text-anchor=\"middle\" "
           "font-weight=\"bold\">" +
           escaped(title_) + "</text>\n";
    out += "<rect x=\"" + number(plotLeft) + "\" y=\"" + number(plotTop) + "\" width=\"" +
           number(plotRight - plotLeft) + "\" height=\"" + number(plotBottom - plotTop) +
           "\" fill=\"none\" stroke=\"#666\"></rect>\n";
    const std::vector<double> xTicks = x_.ticks.empty() ? niceTicks(x_.low, x_.high) : x_.ticks;
    for (const double t : xTicks) {
        // Ticks set by the caller may lie outside the axis, and px would place them outside the
        // frame.
        if (t < x_.low || t > x_.high)
            continue;
        const std::string x = number(px(t));
        // One line serves as grid line and tick mark: it crosses the frame and runs 4 units past
        // the bottom edge.
        out += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + number(plotTop) + "\" y2=\"" +
               number(plotBottom + 4) + "\" stroke=\"#ddd\"></line><text x=\"" + x + "\" y=\"" +
               number(plotBottom + 17) + "\" text-anchor=\"middle\">" + escaped(tickLabel(x_, t)) +
               "</text>\n";
    }
    const std::vector<double> yTicks = y_.ticks.empty() ? niceTicks(y_.low, y_.high) : y_.ticks;
    for (const double t : yTicks) {
        if (t < y_.low || t > y_.high)
            continue;
        const std::string y = number(py(t));
        out += "<line x1=\"" + number(plotLeft - 4) + "\" x2=\"" + number(plotRight) + "\" y1=\"" +
               y + "\" y2=\"" + y + "\" stroke=\"#ddd\"></line><text x=\"" + number(plotLeft - 7) +
               "\" y=\"" + number(py(t) + 4) + "\" text-anchor=\"end\">" +
               escaped(tickLabel(y_, t)) + "</text>\n";
    }
    out += "<text x=\"" + number((plotLeft + plotRight) / 2) + "\" y=\"" + number(height_ - 8.0) +
           "\" text-anchor=\"middle\">" + escaped(x_.name) + "</text>\n";
    // The text is moved to the middle of the frame's height first and then turned about that
    // point, so it reads upwards along the left edge.
    out += "<text transform=\"translate(14 " + number((plotTop + plotBottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + escaped(y_.name) + "</text>\n";
    out += marks_;
    out += legend_;
    out += "</svg>\n";
    return out;
}

} // namespace html
