// A whole job through the real coordinator, once with one worker thread and once with one per
// processor, against the bare std::next_permutation loop split the same way over plain threads
// in the same run: what the machine itself allows. Each pass runs the four in a rotating order,
// reversed every other pass; the figure is the job's speedup over the bare loop's speedup, pass by
// pass, reported as median, min and max. Target: at least 0.95. Beside it, the job's own time
// over the bare loop's, at one thread (target at most 0.12) and at one per processor (at most
// 0.35). One pass takes seconds at N = 12 and about half a minute at N = 13.

#include "bignum/bench/Spread.h"
#include "engine/Launch.h"
#include "engine/bench/BareLoop.h"
#include "engine/bench/Turns.h"
#include "platform/Processors.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The one place that carries out a job. Returns the finished job, or nullptr when no thread
// could start.
std::unique_ptr<BenchmarkJob> runJob(std::unique_ptr<BenchmarkJob> job) {
    return runBenchmark(std::move(job));
}

std::uint64_t factorialOf(std::uint32_t n) {
    std::uint64_t result = 1;
    for (std::uint32_t i = 2; i <= n; ++i)
        result *= i;
    return result;
}

// Seconds of a whole job, from its start to its return; negative when it failed.
double jobSeconds(std::uint32_t n, std::uint32_t threads) {
    auto job = makeJob({.n = n, .times = 1, .threads = threads});
    const auto start = Clock::now();
    const std::unique_ptr<BenchmarkJob> done = runJob(std::move(job));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return done != nullptr && done->failure == JobFailure::none ? seconds : -1;
}

// The coordinator's partition of [0, n!), walked by the bare loop on plain threads.
double bareSeconds(const BareLoop& loop, std::uint32_t n, std::uint32_t threads) {
    const std::uint64_t permutations = factorialOf(n);
    const auto start = Clock::now();
    {
        const std::uint64_t chunk = permutations / threads;
        std::vector<std::jthread> workers;
        for (std::uint32_t i = 0; i < threads; ++i) {
            const std::uint64_t first = i * chunk;
            const std::uint64_t last = i + 1 == threads ? permutations : first + chunk;
            workers.emplace_back(
                [&loop, n, first, last] { benchmark::DoNotOptimize(loop.walk(n, first, last)); });
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The faster level of the bare loop on this machine now, from a few alternating short walks.
const BareLoop& fasterBareLoop(std::uint32_t n) {
    std::vector<double> o2, o3;
    for (int i = 0; i < 3; ++i) {
        for (auto* loop : {&bareLoopO2, &bareLoopO3}) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(loop->walk(n, 0, 20'000'000));
            (loop == &bareLoopO2 ? o2 : o3)
                .push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    return spreadOf(o2).median <= spreadOf(o3).median ? bareLoopO2 : bareLoopO3;
}

void BM_JobScaling(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t cores = platform::processorCount();
    const BareLoop& bare = fasterBareLoop(n);
    enum Side { jobSingle, jobParallel, bareSingle, bareParallel, sides };
    const std::array<std::function<double()>, sides> run = {
        [&] { return jobSeconds(n, 1); },
        [&] { return jobSeconds(n, cores); },
        [&] { return bareSeconds(bare, n, 1); },
        [&] { return bareSeconds(bare, n, cores); },
    };
    std::array<std::vector<double>, sides> seconds;
    std::size_t pass = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < sides; ++k) {
            const std::size_t side = sideInTurn(pass, k, sides);
            seconds[side].push_back(run[side]());
            if (seconds[side].back() < 0) {
                state.SkipWithError("a job failed");
                return;
            }
        }
        ++pass;
    }
    std::vector<double> speedup, bareSpeedup, relative, singleRatio, parallelRatio;
    for (std::size_t i = 0; i < pass; ++i) {
        speedup.push_back(seconds[jobSingle][i] / seconds[jobParallel][i]);
        bareSpeedup.push_back(seconds[bareSingle][i] / seconds[bareParallel][i]);
        relative.push_back(speedup.back() / bareSpeedup.back());
        singleRatio.push_back(seconds[jobSingle][i] / seconds[bareSingle][i]);
        parallelRatio.push_back(seconds[jobParallel][i] / seconds[bareParallel][i]);
    }
    state.counters["cores"] = cores;
    state.counters["bare_is_O2"] = &bare == &bareLoopO2;
    state.counters["single_s"] = spreadOf(seconds[jobSingle]).median;
    state.counters["parallel_s"] = spreadOf(seconds[jobParallel]).median;
    state.counters["bare_single_s"] = spreadOf(seconds[bareSingle]).median;
    state.counters["bare_parallel_s"] = spreadOf(seconds[bareParallel]).median;
    reportSpread(state, "speedup", speedup);
    reportSpread(state, "bare_speedup", bareSpeedup);
    reportSpread(state, "speedup_vs_bare", relative);
    reportSpread(state, "single_vs_bare", singleRatio);
    reportSpread(state, "parallel_vs_bare", parallelRatio);
    state.counters["target"] = 0.95;
    state.counters["target_single_vs_bare"] = 0.12;
    state.counters["target_parallel_vs_bare"] = 0.35;
}

// Passes per figure: enough for a median at N = 12, a few minutes in all at N = 13.
BENCHMARK(BM_JobScaling)->Arg(12)->Iterations(9)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_JobScaling)->Arg(13)->Iterations(5)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
