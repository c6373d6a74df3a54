#pragma once

#include "engine/BenchmarkJob.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The figures derived from a finished job's per-run and per-worker stamps. Times are in
// microseconds of the steady clock; counts of permutations are exact decimal texts, and their
// floating-point forms are long double because n! leaves the range of a double from n = 171 on.

// The spread of a set of times. standardDeviation is the sample one (divided by count - 1), 0 for
// a single value. Percentiles interpolate linearly between the two nearest ranks.
struct TimeSummary {
    std::size_t count = 0;
    double min = 0;
    double p10 = 0;
    double median = 0;
    double mean = 0;
    double p90 = 0;
    double max = 0;
    double standardDeviation = 0;
};

// The value at fraction (0..1) of the way through sorted, which must not be empty.
double percentile(std::span<const double> sorted, double fraction);

// The summary of values in any order; all zeros when values is empty.
TimeSummary summarize(std::span<const double> values);

// One run: its time from the earliest worker start to the latest signal, and its workers' own
// times, from each worker's start to its signal, in range order.
struct RunFigures {
    std::uint64_t timeUs = 0;
    std::vector<std::uint64_t> workerTimesUs;
    // Slowest worker's time over the fastest one's, among the workers with a non-empty range;
    // times under the clock's 1 us resolution count as 1 us.
    double imbalance = 1;
    long double permutationsPerSecond = 0; // n! / timeUs
};

// One worker (one range) over all runs: how much work it got and how long it took.
struct WorkerFigures {
    std::string permutations; // its range's size, exact
    long double permutationsValue = 0;
    TimeSummary timeUs;                    // its own time in each run
    long double permutationsPerSecond = 0; // its share times runs over the sum of its times
};

struct RunStatistics {
    std::uint32_t n = 0;
    std::uint32_t threads = 0;
    std::uint32_t runs = 0; // runs measured (those in the job's runTimings)
    std::uint32_t warmups = 0;
    std::uint32_t durationMs = 0;     // the job's own total
    std::string permutationsPerRun;   // n!, exact
    std::string permutationsMeasured; // n! x runs, exact
    std::vector<RunFigures> runFigures;
    std::vector<WorkerFigures> workers; // one per range
    TimeSummary runTimeUs;
    TimeSummary imbalance;
    // n! x runs over the sum of the run times, and that shared out evenly over the threads.
    long double permutationsPerSecond = 0;
    long double permutationsPerSecondPerThread = 0;
    // (slowest run - fastest run) / median run; 0 for a single run.
    double spread = 0;
    std::vector<std::uint32_t> outlierRuns; // 0-based indices, ascending
    // Set when spread exceeds runSpreadLimit or a run is an outlier.
    std::optional<std::string> warning;
};

// Runs whose times differ by more than this part of the median make the result doubtful.
inline constexpr double runSpreadLimit = 0.05;
// A run is an outlier when it lies further from the median than this many scaled median
// absolute deviations (1.4826 x MAD, the standard deviation's estimate for normal noise). The
// scale is at least outlierScaleFloor x median, so that near-identical runs (MAD about 0) do
// not make microsecond jitter an outlier.
inline constexpr double outlierDeviations = 3;
inline constexpr double outlierScaleFloor = 0.01;

// The statistics of job's measured runs, over the ranges that its coordinator recorded. The job
// must have finished without failure; a job with no run timings gives empty summaries and no
// warning.
RunStatistics computeRunStatistics(const BenchmarkJob& job);

// The 0-based indices of the outliers among timesUs, as defined above; none below three values.
std::vector<std::uint32_t> findOutliers(std::span<const double> timesUs);

// The warning text for the given spread and outliers, or nullopt when neither is out of bounds.
std::optional<std::string> runWarning(double spread, std::span<const std::uint32_t> outlierRuns);
