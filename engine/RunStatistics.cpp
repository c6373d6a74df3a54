/*
 * Turns the time stamps of a finished job into rates, summaries and a warning.
 * computeRunStatistics first makes one worker record per range, then one run record per timing,
 * gathering the times as it goes, and summarizes them once the runs are through. The run times
 * then go to findOutliers, whose result and the spread decide in runWarning whether a text is set.
 * The functions share no state: each works on its arguments and returns its result by value.
 */
#include "engine/RunStatistics.h"

#include "bignum/DecimalText.h"
#include "engine/JobRanges.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <sstream>

using bignum::BigInteger;

namespace {

// Decimal text to the nearest long double; beyond its range it becomes infinity, which the
// rates then show honestly rather than wrapping.
long double approximate(const std::string& decimalText) {
    return std::strtold(decimalText.c_str(), nullptr);
}

long double perSecond(long double count, long double microseconds) {
    // A time of 0 gives the rate 0 instead of a division by zero. 120 permutations in 60 us give
    // 2,000,000 per second.
    return microseconds > 0 ? count * 1e6L / microseconds : 0;
}

std::string percentText(double fraction, int decimals) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(decimals);
    text << fraction * 100 << '%';
    return text.str();
}

double runImbalance(const std::vector<std::uint64_t>& workerTimesUs,
                    const std::vector<bool>& hasWork) {
    std::uint64_t slowest = 0;
    // Starts at the largest value so that the first worker with work replaces it. If none has
    // work, slowest stays 0 and the result is 1.
    std::uint64_t fastest = UINT64_MAX;
    for (std::size_t i = 0; i < workerTimesUs.size(); ++i) {
        // An empty range ends almost at once and would blow up the ratio. hasWork must be at least
        // as long as workerTimesUs.
        if (!hasWork[i])
            continue;
        const std::uint64_t time = std::max<std::uint64_t>(workerTimesUs[i], 1);
        slowest = std::max(slowest, time);
        fastest = std::min(fastest, time);
    }
    return slowest == 0 ? 1 : static_cast<double>(slowest) / static_cast<double>(fastest);
}

} // namespace

double percentile(std::span<const double> sorted, double fraction) {
    // The position is a fractional index: for 10, 20, 30, 40 and fraction 0.9 it is 2.7, so the
    // result lies 0.7 of the way from 30 to 40, at 37. An empty input would make size() - 1 wrap
    // around.
    const double position = fraction * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    // At fraction 1 below is already the last index; the clamp keeps above inside the data, and
    // the weight is 0.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double weight = position - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * weight;
}

TimeSummary summarize(std::span<const double> values) {
    TimeSummary summary;
    summary.count = values.size();
    if (values.empty())
        return summary;
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    summary.min = sorted.front();
    summary.max = sorted.back();
    summary.p10 = percentile(sorted, 0.10);
    summary.median = percentile(sorted, 0.50);
    summary.p90 = percentile(sorted, 0.90);
    summary.mean =
        std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(sorted.size());
    // The divisor is count - 1, which would be 0 for a single value.
    if (sorted.size() > 1) {
        double squares = 0;
        for (const double value : sorted)
            squares += (value - summary.mean) * (value - summary.mean);
        summary.standardDeviation = std::sqrt(squares / static_cast<double>(sorted.size() - 1));
    }
    return summary;
}

std::vector<std::uint32_t> findOutliers(std::span<const double> timesUs) {
    std::vector<std::uint32_t> outliers;
    // Two values lie equally far from their median, so neither can be told apart as the odd one.
    if (timesUs.size() < 3)
        return outliers;
    std::vector<double> sorted(timesUs.begin(), timesUs.end());
    std::sort(sorted.begin(), sorted.end());
    const double median = percentile(sorted, 0.5);
    std::vector<double> deviations;
    for (const double time : timesUs)
        deviations.push_back(std::fabs(time - median));
    std::sort(deviations.begin(), deviations.end());
    // For 100, 101, 102, 103, 150 the median is 102 and the median deviation 1. The scale is
    // max(1.4826, 1.02) = 1.4826, the limit three times that, about 4.45, and just index 4 lies
    // beyond it.
    const double scale = std::max(1.4826 * percentile(deviations, 0.5), outlierScaleFloor * median);
    for (std::size_t i = 0; i < timesUs.size(); ++i) {
        // Walks the unsorted input, so the indices are those of the caller and ascend. The strict
        // comparison keeps equal times, even all zeros, from being outliers.
        if (std::fabs(timesUs[i] - median) > outlierDeviations * scale)
            outliers.push_back(static_cast<std::uint32_t>(i));
    }
    return outliers;
}

std::optional<std::string> runWarning(double spread, std::span<const std::uint32_t> outlierRuns) {
    const bool spreadTooWide = spread > runSpreadLimit;
    if (!spreadTooWide && outlierRuns.empty())
        return std::nullopt;
    std::string text = "Warning: ";
    if (spreadTooWide) {
        // As many decimals as it takes for the two figures to differ: a spread just past the
        // limit reads "5.03% (more than 5.00%)", never "5.0% (more than 5.0%)".
        int decimals = 1;
        // Six decimals end the search however close the two figures are.
        while (decimals < 6 &&
               percentText(spread, decimals) == percentText(runSpreadLimit, decimals))
            ++decimals;
        text += "the run times vary by " + percentText(spread, decimals) +
                " of their median (more than " + percentText(runSpreadLimit, decimals) + ")";
    }
    if (!outlierRuns.empty()) {
        if (spreadTooWide)
            text += " and ";
        text += outlierRuns.size() == 1 ? "run " : "runs ";
        // Indices count from 0, the text from 1: {0, 3} reads "runs 1, 4 are outliers".
        for (std::size_t i = 0; i < outlierRuns.size(); ++i)
            text += (i == 0 ? "" : ", ") + std::to_string(outlierRuns[i] + 1);
        text += outlierRuns.size() == 1 ? " is an outlier" : " are outliers";
    }
    text += ": the machine was busy. Compare these times only with care, or run again on a quiet "
            "machine.";
    return text;
}

RunStatistics computeRunStatistics(const BenchmarkJob& job) {
    RunStatistics stats;
    stats.n = job.n;
    stats.threads = job.threads;
    // Counts the timings recorded, so the totals and rates below cover just the runs that were
    // measured.
    stats.runs = static_cast<std::uint32_t>(job.runTimings.size());
    stats.warmups = job.warmups;
    stats.durationMs = job.durationMs;

    assert(job.ranges != nullptr && "only a job that ran has statistics");
    const JobRanges& work = *job.ranges;
    stats.permutationsPerRun = bignum::toDecimalString(work.total);
    stats.permutationsMeasured = bignum::toDecimalString(work.total * BigInteger(stats.runs));
    const long double perRun = approximate(stats.permutationsPerRun);

    std::vector<bool> hasWork;
    // The position of a range is the worker's index in hasWork, stats.workers, workerTimes and
    // each timing's workers.
    for (const RangeBounds& range : work.ranges) {
        WorkerFigures worker;
        worker.permutations = bignum::toDecimalString(range.last - range.first);
        worker.permutationsValue = approximate(worker.permutations);
        hasWork.push_back(range.first < range.last);
        stats.workers.push_back(std::move(worker));
    }

    std::vector<double> runTimes;
    std::vector<double> imbalances;
    // Sized from stats.workers, so it must come after the loop that fills them.
    std::vector<std::vector<double>> workerTimes(stats.workers.size());
    for (const RunTiming& timing : job.runTimings) {
        RunFigures run;
        run.timeUs = timing.endUs - timing.startUs;
        for (std::size_t i = 0; i < timing.workers.size(); ++i) {
            const WorkerTiming& worker = timing.workers[i];
            run.workerTimesUs.push_back(worker.endUs - worker.startUs);
            if (i < workerTimes.size())
                workerTimes[i].push_back(static_cast<double>(run.workerTimesUs.back()));
        }
        // Also cuts a longer record, so that the length matches hasWork as runImbalance needs.
        run.workerTimesUs.resize(stats.workers.size()); // a short record counts as idle workers
        run.imbalance = runImbalance(run.workerTimesUs, hasWork);
        run.permutationsPerSecond = perSecond(perRun, static_cast<long double>(run.timeUs));
        runTimes.push_back(static_cast<double>(run.timeUs));
        imbalances.push_back(run.imbalance);
        stats.runFigures.push_back(std::move(run));
    }

    stats.runTimeUs = summarize(runTimes);
    stats.imbalance = summarize(imbalances);
    const long double runTimeSum = std::accumulate(runTimes.begin(), runTimes.end(), 0.0L);
    // Total work over total time, not the mean of the runs' rates: 100 permutations in 10 us and
    // again in 30 us give 200 / 40 = 5 per us, where the mean of the rates would be 6.67.
    stats.permutationsPerSecond = perSecond(approximate(stats.permutationsMeasured), runTimeSum);
    stats.permutationsPerSecondPerThread =
        job.threads == 0 ? 0 : stats.permutationsPerSecond / job.threads;
    for (std::size_t i = 0; i < stats.workers.size(); ++i) {
        WorkerFigures& worker = stats.workers[i];
        worker.timeUs = summarize(workerTimes[i]);
        const long double timeSum =
            std::accumulate(workerTimes[i].begin(), workerTimes[i].end(), 0.0L);
        // Multiplies by the number of times recorded for this worker, not by stats.runs, so that
        // work and time cover the same runs.
        worker.permutationsPerSecond = perSecond(
            worker.permutationsValue * static_cast<long double>(workerTimes[i].size()), timeSum);
    }

    // Otherwise spread keeps its 0, which also avoids dividing by a zero median. Runs of 95, 100
    // and 105 us give 10 / 100 = 0.1, above the limit of 0.05.
    if (stats.runs > 1 && stats.runTimeUs.median > 0)
        stats.spread = (stats.runTimeUs.max - stats.runTimeUs.min) / stats.runTimeUs.median;
    stats.outlierRuns = findOutliers(runTimes);
    stats.warning = runWarning(stats.spread, stats.outlierRuns);
    return stats;
}
