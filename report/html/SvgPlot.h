#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A chart as inline SVG, drawn from the data without any chart library: a frame with two linear
// axes (ticks at 1, 2 or 5 times a power of ten, each axis named with its unit), and marks placed
// in the data's coordinates. Every mark carries a <title> that a screen reader or a hover reads;
// the marks are told apart by grey level, dash and marker shape, never by colour alone, so that a
// page printed in grey keeps them apart.

namespace html {

struct Axis {
    std::string name; // with its unit: "run time (ms)"
    double low = 0;
    double high = 1;
    // The text of a tick; siNumber when unset.
    std::function<std::string(double)> tickText = {};
    // Where the ticks go; the 1-2-5 steps when empty.
    std::vector<double> ticks = {};
};

// The look of one series: its grey, its dash pattern and its marker.
struct SeriesStyle {
    std::string grey = "#000";
    std::string dash = "";  // SVG stroke-dasharray, "" for a solid line
    std::size_t marker = 0; // 0 circle, 1 square, 2 triangle, 3 diamond, 4 cross
};
// The i-th of a set of series that are to be told apart.
SeriesStyle seriesStyle(std::size_t index);

class SvgPlot {
public:
    SvgPlot(std::string title, Axis x, Axis y, int width = 640, int height = 300);

    void dot(double x, double y, std::string_view title, const SeriesStyle& style = {});
    void line(const std::vector<std::pair<double, double>>& points, std::string_view title,
              const SeriesStyle& style = {}, double width = 1.5);
    // A band across the whole width between y0 and y1, behind the marks drawn after it.
    void horizontalBand(double y0, double y1, std::string_view title);
    void horizontalLine(double y, std::string_view title, std::string_view label,
                        const SeriesStyle& style = {});
    void verticalLine(double x, std::string_view title, std::string_view label,
                      const SeriesStyle& style = {});
    // A rectangle from (x0, y0) to (x1, y1) in the data's coordinates.
    void bar(double x0, double x1, double y0, double y1, std::string_view title,
             std::string_view fill = "#999");
    // One legend entry per call, at the top right.
    void legend(std::string_view text, const SeriesStyle& style, bool withLine = true);

    std::string svg() const;

private:
    double px(double x) const;
    double py(double y) const;
    std::string marker(double x, double y, const SeriesStyle& style) const;

    std::string title_;
    Axis x_;
    Axis y_;
    int width_;
    int height_;
    std::string marks_;
    std::string legend_;
    std::size_t legendEntries_ = 0;
};

// Ticks for low..high at 1, 2 or 5 times a power of ten, about count of them.
std::vector<double> niceTicks(double low, double high, int count = 5);

// Ticks at whole numbers for the items 1..count: every one up to a dozen, else the nice ones.
std::vector<double> countTicks(std::size_t count);

// An axis range that holds low and high with a little room, its ends on the nice ticks; from 0
// when fromZero.
std::pair<double, double> niceRange(double low, double high, bool fromZero);

} // namespace html
