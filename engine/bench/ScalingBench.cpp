// A whole job at N = 12 (479,001,600 permutations) through the real coordinator, once with one
// worker thread and once with one per processor. Target: a speedup of at least 0.8 times the
// processor count. Beside it, as a reference for what the machine itself allows, the same split
// of a bare std::next_permutation loop over plain threads. Each job runs once; it takes seconds.

#include "engine/Launch.h"
#include "engine/Unranking.h"
#include "platform/Processors.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <thread>
#include <vector>

using bignum::BigInteger;

namespace {

constexpr std::uint32_t elements = 12;
constexpr std::uint64_t permutations = 479'001'600; // 12!

// The job's own measured duration, as the dialog would report it; negative when it failed.
double jobMilliseconds(std::uint32_t threads) {
    const std::unique_ptr<BenchmarkJob> back = runBenchmark(
        std::make_unique<BenchmarkJob>(BenchmarkJob{.n = elements, .times = 1, .threads = threads}));
    return back && back->failure == nullptr ? back->durationMs : -1;
}

void bareShare(std::uint64_t first, std::uint64_t last) {
    std::list<std::uint32_t> pool;
    std::vector<std::uint32_t> permutation;
    unrankPermutation(pool, elements, permutation, BigInteger(static_cast<std::uint32_t>(first)));
    for (std::uint64_t counter = first + 1; counter < last; ++counter)
        if (!std::next_permutation(permutation.begin(), permutation.end()))
            break;
    benchmark::DoNotOptimize(permutation.data());
    benchmark::ClobberMemory();
}

// The same shares as the coordinator's partition, walked by std::next_permutation.
double bareMilliseconds(std::uint32_t threads) {
    const auto start = std::chrono::steady_clock::now();
    {
        const std::uint64_t chunk = permutations / threads;
        std::vector<std::jthread> workers;
        for (std::uint32_t i = 0; i < threads; ++i)
            workers.emplace_back(bareShare, i * chunk,
                                 i + 1 == threads ? permutations : (i + 1) * chunk);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_JobScaling(benchmark::State& state) {
    const std::uint32_t cores = platform::processorCount();
    double single = 0, parallel = 0, bareSingle = 0, bareParallel = 0;
    for (auto _ : state) {
        single = jobMilliseconds(1);
        parallel = jobMilliseconds(cores);
        bareSingle = bareMilliseconds(1);
        bareParallel = bareMilliseconds(cores);
    }
    if (single <= 0 || parallel <= 0) {
        state.SkipWithError("a job failed");
        return;
    }
    state.counters["cores"] = cores;
    state.counters["single_ms"] = single;
    state.counters["parallel_ms"] = parallel;
    state.counters["speedup"] = single / parallel;
    state.counters["speedup_per_core"] = single / parallel / cores;
    state.counters["target_per_core"] = 0.8;
    state.counters["bare_single_ms"] = bareSingle;
    state.counters["bare_parallel_ms"] = bareParallel;
    state.counters["bare_speedup"] = bareSingle / bareParallel;
}

BENCHMARK(BM_JobScaling)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
