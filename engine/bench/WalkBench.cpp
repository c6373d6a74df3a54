// One range worker on one thread against the loop a user would write instead, side by side in
// one process: the worker's compiled walk, the whole thread procedure with and without its two
// clock stamps, and the bare std::next_permutation loop at -O2 and at -O3, each over the same
// range. Every pass runs all five in a rotating order, reversed every other pass, so that drift and
// neighbours on the machine touch them alike; the ratios are taken pass by pass against the faster
// bare level and reported as median, min and max. Target: walk and thread procedure at most 0.90
// times the bare loop's time; the stamps within 1%.

#include "engine/RangeWorker.h"
#include "engine/bench/BareLoop.h"
#include "bignum/bench/Spread.h"
#include "engine/bench/Turns.h"
#include "platform/Event.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

using bignum::BigInteger;

namespace {

// The first five million indices: a few milliseconds per pass, many passes per figure.
constexpr std::uint64_t rangeLength = 5'000'000;

// RangeThreadProc as it is, less its two clock stamps.
std::uint32_t threadProcWithoutStamps(void* parameter) {
    auto& task = *static_cast<RangeTask*>(parameter);
    try {
        RangeWorkerState state;
        walkRange(task, state);
    } catch (const std::bad_alloc&) {
        task.outOfMemory = true;
    }
    platform::setEvent(task.doneEvent);
    return 0;
}

void BM_WalkRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto n = static_cast<std::uint32_t>(state.range(0));
    RangeTask task;
    task.n = n;
    task.first = BigInteger(0u);
    task.last = BigInteger(static_cast<std::uint32_t>(rangeLength));
    task.doneEvent = platform::createEvent();

    enum Side { walk, proc, procWithoutStamps, bareO2, bareO3, sides };
    const std::array<std::function<void()>, sides> run = {
        [&] {
            RangeWorkerState worker;
            walkRange(task, worker);
            benchmark::DoNotOptimize(worker.permutation.data());
        },
        [&] { benchmark::DoNotOptimize(RangeThreadProc(&task)); },
        [&] { benchmark::DoNotOptimize(threadProcWithoutStamps(&task)); },
        [&] { benchmark::DoNotOptimize(bareLoopO2.walk(n, 0, rangeLength)); },
        [&] { benchmark::DoNotOptimize(bareLoopO3.walk(n, 0, rangeLength)); },
    };
    std::array<std::vector<double>, sides> seconds;
    std::size_t pass = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < sides; ++k) {
            const std::size_t side = sideInTurn(pass, k, sides);
            const auto start = Clock::now();
            run[side]();
            seconds[side].push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        ++pass;
    }
    platform::closeEvent(task.doneEvent);

    const bool o2Faster = spreadOf(seconds[bareO2]).median <= spreadOf(seconds[bareO3]).median;
    const std::vector<double>& bare = seconds[o2Faster ? bareO2 : bareO3];
    const auto ratios = [&](const std::vector<double>& side, const std::vector<double>& base) {
        std::vector<double> result;
        for (std::size_t i = 0; i < side.size(); ++i)
            result.push_back(side[i] / base[i]);
        return result;
    };
    const auto nanoseconds = [](std::vector<double> values) {
        for (double& value : values)
            value *= 1e9 / static_cast<double>(rangeLength);
        return spreadOf(values).median;
    };
    state.counters["walk_ns"] = nanoseconds(seconds[walk]);
    state.counters["proc_ns"] = nanoseconds(seconds[proc]);
    state.counters["bareO2_ns"] = nanoseconds(seconds[bareO2]);
    state.counters["bareO3_ns"] = nanoseconds(seconds[bareO3]);
    state.counters["best_bare_is_O2"] = o2Faster;
    reportSpread(state, "walk_ratio", ratios(seconds[walk], bare));
    reportSpread(state, "proc_ratio", ratios(seconds[proc], bare));
    reportSpread(state, "stamps_ratio", ratios(seconds[proc], seconds[procWithoutStamps]));
    state.counters["target"] = 0.90;
}

BENCHMARK(BM_WalkRatio)->Arg(11)->Arg(12)->Arg(13)->MinTime(2.0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
