#pragma once

#include "app/core/DialogWindow.h"
#include "engine/JobMonitor.h"

#include <cstdint>
#include <string_view>

// What the progress window of a running job shows.

inline constexpr std::string_view runningJobText = "Running the benchmark\u2026";
inline constexpr std::string_view stoppingJobText = "Stopping the benchmark\u2026";
inline constexpr std::string_view stopButtonText = "Stop";

// The reading of a job elapsedUs after its launch: runningJobText, then "Warm-up k of W" or
// "Run k of R", then "Elapsed: …, time left: …"; the bar over all runs, warm-ups included, the
// one in progress by its workers' share. The time left assumes that the rest goes at the pace
// so far, so it counts down within a run too; "estimating" until some work is done. Past an hour
// left, a last line says how long the whole job would take (longJobText).
ProgressReading jobProgressReading(const JobMonitor::Snapshot& snapshot, std::uint64_t elapsedUs);

// The reading of the count of N! elapsedUs after its start: computingText, then "Elapsed: …",
// over a busy bar, so that a long count shows that it is still at work.
ProgressReading countProgressReading(std::string_view computingText, std::uint64_t elapsedUs);
