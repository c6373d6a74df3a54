#pragma once

#include "engine/ScalingSweep.h"

#include <QSize>
#include <QString>

#include <optional>

class QChart;

// Draws chart at the given size into path, a PNG or an SVG file by its suffix (.png, .svg, in
// any case). A chart shown in a view is drawn from the view's scene as it is laid out there
// (size is then ignored); a chart in no scene is laid out at size first. Needs no display.
// Returns nullopt, or the error text.
std::optional<QString> saveChart(QChart& chart, const QString& path, QSize size = {800, 500});

// Makes sure a QApplication exists, for a program without one (the runner's --chart): creates
// one, on the offscreen platform unless QT_QPA_PLATFORM says otherwise, and keeps it to the end
// of the program. Does nothing when an application object already exists.
void ensureChartApplication();

// The sweep's speedup chart written to path as above, with a QApplication made if needed.
std::optional<QString> writeSweepChart(const SweepResult& sweep, const QString& path,
                                       QSize size = {800, 500});
