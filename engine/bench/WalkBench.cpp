// The measured loop of a range worker (BigInteger counter increment, BigInteger compare with
// the range's end, nextPermutation) against the least a walk can cost: std::next_permutation
// with a 64-bit counter, over the same range. Target: at most 1.25 times the bare loop's time
// per permutation.

#include "engine/RangeWorker.h"
#include "platform/Event.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <vector>

using bignum::BigInteger;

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

// The thread procedure itself, as the coordinator starts it: the library's own compiled walk,
// plus the unranking and the signal, which are negligible over a range this long.
void threadProc(RangeTask& task) {
    RangeThreadProc(&task);
}

// Both sides in alternation inside one benchmark, so that clock-speed drift and neighbours on
// the machine affect them alike; reports nanoseconds per permutation of each and the ratios.
void BM_WalkRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto n = static_cast<std::uint32_t>(state.range(0));
    RangeTask task = firstRange(n);
    task.doneEvent = platform::createEvent();
    Clock::duration worker{}, proc{}, bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        workerWalk(task);
        const auto t1 = Clock::now();
        threadProc(task);
        const auto t2 = Clock::now();
        bareWalk(n);
        const auto t3 = Clock::now();
        worker += t1 - t0;
        proc += t2 - t1;
        bare += t3 - t2;
    }
    platform::closeEvent(task.doneEvent);
    const double permutations = static_cast<double>(rangeLength) * state.iterations();
    const auto perPermutation = [permutations](Clock::duration total) {
        return std::chrono::duration<double, std::nano>(total).count() / permutations;
    };
    state.counters["walk_ns"] = perPermutation(worker);
    state.counters["proc_ns"] = perPermutation(proc);
    state.counters["bare_ns"] = perPermutation(bare);
    state.counters["walk_ratio"] = perPermutation(worker) / perPermutation(bare);
    state.counters["proc_ratio"] = perPermutation(proc) / perPermutation(bare);
    state.counters["target"] = 1.25;
}

BENCHMARK(BM_WorkerWalk)->Arg(11)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareNextPermutation)->Arg(11)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkRatio)->Arg(11)->Arg(12)->MinTime(2.0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
