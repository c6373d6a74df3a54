// The measured loop of a range worker (BigInteger counter increment, BigInteger compare with
// the range's end, nextPermutation) against the least a walk can cost: std::next_permutation
// with a 64-bit counter, over the same range. Target: at most 1.25 times the bare loop's time
// per permutation.

#include "engine/RangeWorker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// The first five million indices: a few milliseconds per pass, several passes per figure.
constexpr std::uint64_t rangeLength = 5'000'000;

RangeTask firstRange(std::uint32_t n) {
    RangeTask task;
    task.n = n;
    task.first = BigInteger(0u);
    task.last = BigInteger(static_cast<std::uint32_t>(rangeLength));
    return task;
}

void workerWalk(const RangeTask& task) {
    RangeWorkerState state;
    walkRange(task, state, [](const BigInteger&, const std::vector<std::uint32_t>&) {});
    benchmark::DoNotOptimize(state.permutation.data());
    benchmark::ClobberMemory();
}

// The same loop shape as the worker's, on machine numbers and the standard successor.
void bareWalk(std::uint32_t n) {
    std::vector<std::uint32_t> permutation(n);
    std::iota(permutation.begin(), permutation.end(), 0u);
    std::uint64_t counter = 0;
    std::uint64_t last = rangeLength;
    benchmark::DoNotOptimize(last);
    for (;;) {
        ++counter;
        if (!(counter < last))
            break;
        if (!std::next_permutation(permutation.begin(), permutation.end()))
            break;
    }
    benchmark::DoNotOptimize(permutation.data());
    benchmark::DoNotOptimize(counter);
    benchmark::ClobberMemory();
}

void perPermutation(benchmark::State& state) {
    state.counters["per_permutation"] = benchmark::Counter(
        static_cast<double>(rangeLength),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WorkerWalk(benchmark::State& state) {
    const RangeTask task = firstRange(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state)
        workerWalk(task);
    perPermutation(state);
}

void BM_BareNextPermutation(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state)
        bareWalk(n);
    perPermutation(state);
}

// Both sides in alternation inside one benchmark, so that clock-speed drift and neighbours on
// the machine affect them alike; reports nanoseconds per permutation of each and their ratio.
void BM_WalkRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const RangeTask task = firstRange(n);
    Clock::duration worker{}, bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        workerWalk(task);
        const auto t1 = Clock::now();
        bareWalk(n);
        const auto t2 = Clock::now();
        worker += t1 - t0;
        bare += t2 - t1;
    }
    const double permutations = static_cast<double>(rangeLength) * state.iterations();
    const double workerNs = std::chrono::duration<double, std::nano>(worker).count() / permutations;
    const double bareNs = std::chrono::duration<double, std::nano>(bare).count() / permutations;
    state.counters["worker_ns"] = workerNs;
    state.counters["bare_ns"] = bareNs;
    state.counters["ratio"] = workerNs / bareNs;
    state.counters["target"] = 1.25;
}

BENCHMARK(BM_WorkerWalk)->Arg(11)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareNextPermutation)->Arg(11)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkRatio)->Arg(11)->Arg(12)->MinTime(2.0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
