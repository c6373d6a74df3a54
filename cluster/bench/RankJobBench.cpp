// The cluster's cost per run, in one process: the engine's job with a rank's services (its
// stretch of the global split, a barrier before every run, the notices) against the same job
// with the plain services, side by side, the sides alternating pass by pass. The figure is the
// rank job's median run time over the plain job's, pass by pass, as median, min and max.
// Target: at most 1.02. The world is this one process (or what mpiexec -n 1 starts): what
// several ranks add beyond this, the barrier's wait for the slowest, is measured across
// processes by overhead.sh.

#include "bignum/bench/Spread.h"
#include "cluster/ClusterWorld.h"
#include "cluster/RankJob.h"
#include "engine/Coordinator.h"
#include "engine/RunStatistics.h"
#include "engine/bench/Turns.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint32_t runsPerJob = 5;

const ClusterWorld* world = nullptr;

// The median of the job's run times in microseconds; negative when it failed.
double medianRunUs(const BenchmarkJob& job) {
    if (job.failure != JobFailure::none)
        return -1;
    std::vector<double> times;
    for (const RunTiming& run : job.runTimings)
        times.push_back(static_cast<double>(run.endUs - run.startUs));
    return spreadOf(times).median;
}

BenchmarkJob jobOf(std::uint32_t n, std::uint32_t threads) {
    BenchmarkJob job;
    job.n = n;
    job.threads = threads;
    job.times = runsPerJob;
    job.warmups = 1;
    return job;
}

double plainJob(std::uint32_t n, std::uint32_t threads) {
    BenchmarkJob job = jobOf(n, threads);
    runBenchmarkJob(job, CoordinatorServices{});
    return medianRunUs(job);
}

double rankJob(std::uint32_t n, std::uint32_t threads) {
    static const ClusterHooks hooks;
    BenchmarkJob job = jobOf(n, threads);
    RankJob rank(*world, hooks, std::chrono::seconds(600), threads, job.warmups, job.times);
    runBenchmarkJob(job, rank.services());
    rank.finish();
    return medianRunUs(job);
}

void BM_RankJobOverPlainJob(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const auto threads = static_cast<std::uint32_t>(state.range(1));
    enum Side { plain, rank, sides };
    std::array<std::vector<double>, sides> times;
    std::size_t pass = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < sides; ++k) {
            const std::size_t side = sideInTurn(pass, k, sides);
            times[side].push_back(side == plain ? plainJob(n, threads) : rankJob(n, threads));
            if (times[side].back() < 0) {
                state.SkipWithError("a job failed");
                return;
            }
        }
        ++pass;
    }
    std::vector<double> ratios;
    for (std::size_t i = 0; i < pass; ++i)
        ratios.push_back(times[rank][i] / times[plain][i]);
    state.counters["plain_run_ms"] = spreadOf(times[plain]).median / 1000;
    state.counters["rank_run_ms"] = spreadOf(times[rank]).median / 1000;
    reportSpread(state, "rank_over_plain", ratios);
    state.counters["target"] = 1.02;
}

BENCHMARK(BM_RankJobOverPlainJob)
    ->Args({11, 1}) // one thread: for a run pinned to one core
    ->Args({12, 1})
    ->Args({12, 2})
    ->Iterations(9)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    const ClusterWorld clusterWorld;
    if (clusterWorld.size() != 1) {
        if (clusterWorld.rank() == 0)
            std::fprintf(stderr, "cluster_RankJobBench: start it as one process\n");
        return 2;
    }
    world = &clusterWorld;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
