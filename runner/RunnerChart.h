#pragma once

#include "engine/ScalingSweep.h"

#include <optional>
#include <string>

// The sweep's speedup chart for --chart. Charts need Qt, which a build without the application
// (QUORVEX_BUILD_APP off) does not have; the runner then refuses --chart.

inline constexpr const char* chartsUnavailableMessage =
    "--chart: charts are not available in this build";

bool chartsAvailable();

// Whether path names a file the chart can be written as (.png or .svg, in any case); otherwise
// the usage error's text.
std::optional<std::string> chartPathRefusal(const std::string& path);

// Draws the chart into path without a display. Returns nullopt, or the error text.
std::optional<std::string> writeChartFile(const SweepResult& sweep, const std::string& path);
