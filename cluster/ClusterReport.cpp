/*
 * Turns the records gathered from the ranks into one set of figures and renders it as JSON or
 * text. The ranks' jobs are first merged into a single job, then each run is measured across the
 * ranks, then each rank across its runs. The text is built from the JSON, so a change to that
 * member reaches the printed table too. Ranks are compared by durations, except for their barrier
 * departures, which are first moved to one clock.
 */
#include "cluster/ClusterReport.h"

#include "bignum/DecimalText.h"
#include "cluster/GlobalSplit.h"
#include "engine/JobRanges.h"
#include "report/ClusterTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using bignum::BigInteger;
using nlohmann::ordered_json;

namespace {

std::uint64_t span(const RunTiming& run) {
    return run.endUs - run.startUs;
}

// Slowest over fastest of the times with work; under the clock's 1 us, a time counts as 1 us.
double slowestOverFastest(const std::vector<std::uint64_t>& times, const std::vector<bool>& work) {
    // For times 0, 50 and 200 with work in the first and last, 50 is skipped, 0 counts as 1 and
    // the ratio is 200. A slowest still at 0 after the loop means that nothing had work, which
    // gives 1, the ratio of an even run.
    std::uint64_t slowest = 0;
    std::uint64_t fastest = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (!work[i])
            continue;
        slowest = std::max(slowest, std::max<std::uint64_t>(times[i], 1));
        fastest = std::min(fastest, std::max<std::uint64_t>(times[i], 1));
    }
    return slowest == 0 ? 1 : static_cast<double>(slowest) / static_cast<double>(fastest);
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return percentile(values, 0.5);
}

// JSON has no infinity or NaN. When N! exceeds long double's range, strtold gives infinity and so
// do the rates, which then appear as null.
ordered_json number(long double value) {
    return std::isfinite(value) ? ordered_json(static_cast<double>(value)) : ordered_json(nullptr);
}

// The job of all the ranks' workers: its size, its longest rank, its ranges, and the hosts it
// ran on with their processors.
void jobOfAllRanks(const ClusterJobRecords& records, const BigInteger& total,
                   const std::string& totalText, ClusterFigures& figures) {
    const auto ranks = static_cast<std::uint32_t>(records.ranks.size());
    BenchmarkJob& job = figures.job;
    job.n = records.n;
    job.threads = ranks * records.threadsPerRank;
    job.times = records.times;
    job.warmups = records.warmups;

    std::vector<std::string> bounds;
    for (const RankRecord& rank : records.ranks) {
        // The ranks run at the same time, so the job lasts as long as its longest rank and the
        // durations are not added up.
        job.durationMs = std::max(job.durationMs, rank.durationMs);
        bounds.insert(bounds.end(), rank.bounds.begin(), rank.bounds.end());
        // Ranks on one host share its processors: each host counts once.
        if (std::find(figures.hosts.begin(), figures.hosts.end(), rank.host) ==
            figures.hosts.end()) {
            figures.hosts.push_back(rank.host);
            figures.processors += static_cast<std::int32_t>(rank.processors);
        }
    }
    // Every worker accounts for two bounds, so 4 ranks of 8 threads must give 64 texts; with any
    // other number the flag is false and the ranges are not compared.
    figures.rangesExact =
        bounds.size() == 2 * std::size_t{job.threads} && rangesCoverExactly(bounds, totalText);
    // The ranks walk the global split, the one-process job's ranges over all their workers;
    // rangesExact says whether what they report they ran is that cover.
    job.ranges = std::make_shared<const JobRanges>(partitionedRanges(job.n, total, job.threads));
}

// Which of each rank's workers had work, from the ranges the rank ran.
std::vector<std::vector<bool>> workersWithWork(const ClusterJobRecords& records) {
    // Bounds come in pairs, a start and an end per worker, and equal texts mean an empty range: 0,
    // 3, 3, 3 gives one worker with work and one without. Idle workers are marked so that their
    // short times do not inflate the imbalance.
    std::vector<std::vector<bool>> work(records.ranks.size());
    for (std::size_t r = 0; r < records.ranks.size(); ++r) {
        const std::vector<std::string>& own = records.ranks[r].bounds;
        for (std::size_t i = 0; i + 1 < own.size(); i += 2)
            work[r].push_back(own[i] != own[i + 1]);
    }
    return work;
}

// Run k over all the ranks; combined gets the run as the one-process job's: every rank's
// workers at their offsets from their own rank's start, the run from 0 to the slowest rank's
// time. count is N!.
ClusterRunFigures runFigures(const ClusterJobRecords& records, std::size_t k,
                             const std::vector<std::vector<bool>>& work, long double count,
                             RunTiming& combined) {
    // Needs at least one rank, since the slowest time is read straight from the list, and run k
    // from every rank: at() throws when one is missing.
    const auto ranks = static_cast<std::uint32_t>(records.ranks.size());
    ClusterRunFigures run;
    std::vector<std::uint64_t> rankTimes;
    std::vector<bool> rankHasWork;
    double earliest = std::numeric_limits<double>::max();
    double latest = std::numeric_limits<double>::lowest();
    for (std::uint32_t r = 0; r < ranks; ++r) {
        const RankRecord& rank = records.ranks[r];
        const RunTiming& own = rank.runs.at(k);
        rankTimes.push_back(span(own));
        rankHasWork.push_back(std::find(work[r].begin(), work[r].end(), true) != work[r].end());
        // Each rank's times are on its own clock, so they are made relative to its start of the
        // run: with a start at 1000, a worker from 1010 to 1500 becomes 10 to 500. Going through
        // the ranks in order keeps the workers in range order.
        for (const WorkerTiming& worker : own.workers)
            combined.workers.push_back(
                WorkerTiming{worker.startUs - own.startUs, worker.endUs - own.startUs});
        // The skew compares moments on different hosts, so each departure is moved to rank 0's
        // clock with the samples from both ends of the job.
        const double left = onRootClock(rank.barrierLeftUs.at(k), records.clocksBefore.at(r),
                                        records.clocksAfter.at(r));
        earliest = std::min(earliest, left);
        latest = std::max(latest, left);
    }
    // Both searches take in ranks without work, and a tie goes to the lowest rank.
    const auto slowest = std::max_element(rankTimes.begin(), rankTimes.end());
    const auto fastest = std::min_element(rankTimes.begin(), rankTimes.end());
    run.wallUs = *slowest;
    run.slowestRank = static_cast<std::uint32_t>(slowest - rankTimes.begin());
    run.fastestRank = static_cast<std::uint32_t>(fastest - rankTimes.begin());
    run.rankImbalance = slowestOverFastest(rankTimes, rankHasWork);
    run.skewUs = ranks > 0 ? latest - earliest : 0;
    // The factor turns microseconds into seconds: 10! is 3628800, and over a wall time of 500000
    // us that makes 7257600 a second. A wall time of 0 gives 0 rather than a division by zero.
    run.permutationsPerSecond =
        run.wallUs > 0 ? count * 1e6L / static_cast<long double>(run.wallUs) : 0;
    combined.startUs = 0;
    combined.endUs = run.wallUs;
    return run;
}

// Rank r over its own runs: its share of the global split and how evenly its workers ran.
RankFigures rankFigures(const ClusterJobRecords& records, std::uint32_t r, const BigInteger& total,
                        const std::vector<bool>& work) {
    const auto ranks = static_cast<std::uint32_t>(records.ranks.size());
    const RankRecord& rank = records.ranks[r];
    RankFigures own;
    // The share is worked out from the global split, not from the reported bounds, and summed as
    // big integers so that it stays exact; only the rate below goes through long double.
    BigInteger share(0u);
    for (const RangeTask& task : rankPartition(records.n, total, ranks, records.threadsPerRank, r))
        share.add(share, task.last - task.first);
    own.permutations = bignum::toDecimalString(share);
    const std::size_t runs = records.times;
    long double timeUs = 0;
    std::vector<double> imbalances;
    for (std::size_t k = 0; k < runs; ++k) {
        const RunTiming& run = rank.runs.at(k);
        // Adding up the times weighs the runs by their length: a share of 1000000 run in 1 s and
        // then in 3 s gives 2000000 over 4 s, 500000 a second, where averaging the two rates would
        // give about 666667.
        timeUs += static_cast<long double>(span(run));
        std::vector<std::uint64_t> times;
        for (const WorkerTiming& worker : run.workers)
            times.push_back(worker.endUs - worker.startUs);
        // The workers' times must be in the order of the rank's bounds, because work is matched to
        // them by index.
        imbalances.push_back(slowestOverFastest(times, work));
    }
    const long double permutations = std::strtold(own.permutations.c_str(), nullptr);
    own.permutationsPerSecond =
        timeUs > 0 ? permutations * static_cast<long double>(runs) * 1e6L / timeUs : 0;
    own.imbalance = median(imbalances);
    return own;
}

// How far apart two ranks' clocks may still be: half the longest round trip that matched them.
double clockUncertaintyUs(const ClusterJobRecords& records) {
    // Rank 0's clock is the reference, so the loop starts at rank 1 and a single rank leaves 0.
    // With one other rank, round trips of 40 us before and 60 us after give 30.
    double uncertainty = 0;
    for (std::size_t r = 1; r < records.ranks.size() && r < records.clocksBefore.size(); ++r)
        uncertainty = std::max({uncertainty, records.clocksBefore[r].roundTripUs / 2.0,
                                records.clocksAfter.at(r).roundTripUs / 2.0});
    return uncertainty;
}

} // namespace

ClusterFigures clusterFigures(const ClusterJobRecords& records, const BigInteger& total,
                              const std::string& totalText) {
    ClusterFigures figures;
    jobOfAllRanks(records, total, totalText, figures);
    const std::vector<std::vector<bool>> work = workersWithWork(records);
    const long double count = std::strtold(totalText.c_str(), nullptr);
    for (std::size_t k = 0; k < records.times; ++k) {
        RunTiming combined;
        figures.runs.push_back(runFigures(records, k, work, count, combined));
        figures.job.runTimings.push_back(std::move(combined));
    }
    for (std::uint32_t r = 0; r < records.ranks.size(); ++r)
        figures.ranks.push_back(rankFigures(records, r, total, work[r]));
    figures.clockUncertaintyUs = clockUncertaintyUs(records);

    std::vector<double> rates;
    for (const ClusterRunFigures& run : figures.runs)
        rates.push_back(static_cast<double>(run.permutationsPerSecond));
    // With no runs both rates keep their default of 0, as max_element would have nothing to point
    // at.
    if (!rates.empty()) {
        figures.bestPermutationsPerSecond = *std::max_element(rates.begin(), rates.end());
        figures.medianPermutationsPerSecond = median(rates);
    }
    return figures;
}

// Dumping and parsing also turns the ordered JSON into nlohmann::json, whose objects sort their
// keys, so the table cannot depend on the member order of clusterJson.
std::string clusterText(const ClusterJobRecords& records, const ClusterFigures& figures) {
    // From the JSON member, so that quorvex-run --show prints a saved cluster job's table as
    // quorvex-run-mpi printed it.
    return clusterTableText(nlohmann::json::parse(clusterJson(records, figures).dump()));
}

// Records and figures must come from the same job, as the ranks are matched by index. Members
// print in the order in which they are written here.
ordered_json clusterJson(const ClusterJobRecords& records, const ClusterFigures& figures) {
    ordered_json runs = ordered_json::array();
    for (std::size_t k = 0; k < figures.runs.size(); ++k) {
        const ClusterRunFigures& run = figures.runs[k];
        runs.push_back({{"run", k + 1},
                        {"wallUs", run.wallUs},
                        {"slowestRank", run.slowestRank},
                        {"fastestRank", run.fastestRank},
                        {"imbalance", run.rankImbalance},
                        {"skewUs", run.skewUs},
                        {"permutationsPerSecond", number(run.permutationsPerSecond)}});
    }
    ordered_json ranks = ordered_json::array();
    for (std::size_t r = 0; r < figures.ranks.size(); ++r) {
        const RankFigures& rank = figures.ranks[r];
        const RankRecord& record = records.ranks[r];
        ranks.push_back({{"rank", r},
                         {"host", record.host},
                         {"processors", record.processors},
                         {"cpuModel", record.cpuModel},
                         {"durationMs", record.durationMs},
                         {"permutations", rank.permutations},
                         {"permutationsPerSecond", number(rank.permutationsPerSecond)},
                         {"imbalance", rank.imbalance}});
    }
    return {{"ranks", records.ranks.size()},
            {"nodes", figures.hosts.size()},
            {"threadsPerRank", records.threadsPerRank},
            {"hosts", figures.hosts},
            {"mpi", {{"library", records.mpiLibrary}, {"standard", records.mpiStandard}}},
            {"barrierTimeoutS", records.barrierTimeoutS},
            {"rangesExact", figures.rangesExact},
            {"clockUncertaintyUs", figures.clockUncertaintyUs},
            {"runs", std::move(runs)},
            {"rankFigures", std::move(ranks)},
            {"bestPermutationsPerSecond", number(figures.bestPermutationsPerSecond)},
            {"medianPermutationsPerSecond", number(figures.medianPermutationsPerSecond)}};
}

ordered_json clusterEnvelope(ordered_json result, ordered_json cluster) {
    return {{"schema", clusterSchemaVersion},
            {"result", std::move(result)},
            {"cluster", std::move(cluster)}};
}
