#pragma once

#include "engine/ScalingSweep.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QApplication;
class QChart;

// The size at which a chart's text has its intended share of the picture: a chart drawn
// larger is this one scaled up, text included.
inline constexpr QSize naturalChartSize{800, 500};

// Draws chart at the given size into path, a PNG or an SVG file by its suffix (.png, .svg, in
// any case). A chart shown in a view is drawn from the view's scene as it is laid out there
// (size is then ignored); a chart in no scene is laid out at size first. Needs no display.
// The file is replaced only once it has been written in full (platform::replaceFile): a failure
// leaves what was there. Returns nullopt, or the reason ("No space left on device").
std::optional<QString> writeChartFile(QChart& chart, const QString& path, QSize size = {800, 500});

// writeChartFile with the error as a sentence naming the file, for a message box.
std::optional<QString> saveChart(QChart& chart, const QString& path, QSize size = {800, 500});

// A QApplication for a program that has none (the runner's --chart), on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise, destroyed with this object. Does nothing when an
// application object exists already.
class ChartApplication {
public:
    ChartApplication();
    ~ChartApplication();
    ChartApplication(const ChartApplication&) = delete;
    ChartApplication& operator=(const ChartApplication&) = delete;

private:
    std::unique_ptr<QApplication> owned_;
};

// The sweep's speedup chart written to path as writeChartFile does, within a ChartApplication.
std::optional<QString> writeSweepChart(const SweepResult& sweep, const QString& path,
                                       QSize size = {800, 500});
