// One range worker on one thread against the loop a user would write instead, side by side in
// one process: the worker's compiled walk in both forms (SSE2 and scalar), the same walk
// reporting to a job monitor, the whole thread procedure with and without its two clock stamps,
// the block walk as it was with two stores per step (paired, both forms), the walk as it was
// before its blocks, the walk built without its barrier (both forms), and the bare
// std::next_permutation loop at -O2 and at -O3, each over the same range. Every pass runs all of
// them in a rotating order, reversed every other pass, so that drift and neighbours on the machine
// touch them alike; the ratios are taken pass by pass and reported as median, min and max.
//
// A chain of dependent adds, one cycle each, runs in every pass too: it gives the core's running
// clock, so that the walk's time per permutation can be read in cycles (walk_cycles).
//
// The walk without its barrier is the proof that the stores are real: it must collapse far
// below the walk (unkept_cycles), since there the compiler drops what the next step overwrites.
//
// Targets: at most 0.85 cycles per permutation at N = 12 (walk_cycles), the walk and the thread
// procedure at most 0.12 times the faster bare loop's time, the scalar form at most 0.25 times;
// the monitor's reports and the stamps within 1%.

#include "bignum/bench/Spread.h"
#include "engine/JobMonitor.h"
#include "engine/RangeWorker.h"
#include "engine/bench/BareLoop.h"
#include "engine/bench/PairedStoreWalk.h"
#include "engine/bench/StepWalk.h"
#include "engine/bench/Turns.h"
#include "engine/bench/UnkeptWalk.h"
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
// Adds of the dependent chain per pass: a few milliseconds too.
constexpr std::uint64_t chainAdds = 16'000'000;

// RangeThreadProc as it is, less its two clock stamps.
std::uint32_t threadProcWithoutStamps(void* parameter) {
    auto& task = *static_cast<RangeTask*>(parameter);
    try {
        RangeWorkerState state;
        task.stopped = walkRange(task, state) == WalkEnd::stopped;
    } catch (const std::bad_alloc&) {
        task.outOfMemory = true;
    }
    platform::setEvent(task.doneEvent);
    return 0;
}

// count adds, each waiting for the one before: count cycles on any core that adds in one.
[[gnu::noinline]] std::uint64_t dependentAdds(std::uint64_t count) {
    std::uint64_t x = 0;
    for (std::uint64_t i = 0; i < count; i += 8) {
#if defined(__x86_64__)
        asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                     "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                     : "+r"(x));
#else
        for (int k = 0; k < 8; ++k) {
            x += 1;
            asm volatile("" : "+r"(x));
        }
#endif
    }
    return x;
}

void BM_WalkRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto n = static_cast<std::uint32_t>(state.range(0));
    RangeTask task;
    task.n = n;
    task.first = BigInteger(0u);
    task.last = BigInteger(static_cast<std::uint32_t>(rangeLength));
    task.doneEvent = platform::createEvent();
    JobMonitor monitor;
    monitor.beginJob(0, 1, static_cast<double>(rangeLength));
    RangeTask monitored = task;
    monitored.monitor = &monitor;

    enum Side {
        walk,
        scalar,
        walkMonitored,
        proc,
        procWithoutStamps,
        paired,
        pairedScalar,
        unkept,
        unkeptScalar,
        before,
        bareO2,
        bareO3,
        chain,
        sides
    };
    const std::array<std::function<void()>, sides> run = {
        [&] {
            RangeWorkerState worker;
            walkRange(task, worker);
            benchmark::DoNotOptimize(worker.permutation.data());
        },
        [&] {
            RangeWorkerState worker;
            walkRangeIn(WalkForm::scalar, task, worker);
            benchmark::DoNotOptimize(worker.permutation.data());
        },
        [&] {
            monitor.beginRun();
            RangeWorkerState worker;
            walkRange(monitored, worker);
            benchmark::DoNotOptimize(worker.permutation.data());
        },
        [&] { benchmark::DoNotOptimize(RangeThreadProc(&task)); },
        [&] { benchmark::DoNotOptimize(threadProcWithoutStamps(&task)); },
        [&] { benchmark::DoNotOptimize(pairedStoreWalk(WalkForm::sse2, task)); },
        [&] { benchmark::DoNotOptimize(pairedStoreWalk(WalkForm::scalar, task)); },
        [&] {
            RangeWorkerState worker;
            walkRangeWithoutBarrier(WalkForm::sse2, task, worker);
            benchmark::DoNotOptimize(worker.permutation.data());
        },
        [&] {
            RangeWorkerState worker;
            walkRangeWithoutBarrier(WalkForm::scalar, task, worker);
            benchmark::DoNotOptimize(worker.permutation.data());
        },
        [&] {
            RangeWorkerState worker;
            stepWalk(task, worker);
            benchmark::DoNotOptimize(worker.permutation.data());
        },
        [&] { benchmark::DoNotOptimize(bareLoopO2.walk(n, 0, rangeLength)); },
        [&] { benchmark::DoNotOptimize(bareLoopO3.walk(n, 0, rangeLength)); },
        [&] { benchmark::DoNotOptimize(dependentAdds(chainAdds)); },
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
    // Cycles per permutation, pass by pass: a side's time over the time of one add.
    const auto cycles = [&](Side side) {
        std::vector<double> result;
        for (std::size_t i = 0; i < pass; ++i)
            result.push_back(seconds[side][i] / static_cast<double>(rangeLength) /
                             (seconds[chain][i] / static_cast<double>(chainAdds)));
        return result;
    };
    state.counters["walk_ns"] = nanoseconds(seconds[walk]);
    state.counters["scalar_ns"] = nanoseconds(seconds[scalar]);
    state.counters["before_ns"] = nanoseconds(seconds[before]);
    state.counters["bareO2_ns"] = nanoseconds(seconds[bareO2]);
    state.counters["bareO3_ns"] = nanoseconds(seconds[bareO3]);
    state.counters["best_bare_is_O2"] = o2Faster;
    state.counters["clock_GHz"] =
        static_cast<double>(chainAdds) / spreadOf(seconds[chain]).median / 1e9;
    reportSpread(state, "walk_cycles", cycles(walk));
    reportSpread(state, "scalar_cycles", cycles(scalar));
    reportSpread(state, "paired_cycles", cycles(paired));
    reportSpread(state, "unkept_cycles", cycles(unkept));
    reportSpread(state, "unkept_scalar_cycles", cycles(unkeptScalar));
    reportSpread(state, "walk_ratio", ratios(seconds[walk], bare));
    reportSpread(state, "scalar_ratio", ratios(seconds[scalar], bare));
    reportSpread(state, "paired_ratio", ratios(seconds[paired], bare));
    reportSpread(state, "paired_scalar_ratio", ratios(seconds[pairedScalar], bare));
    reportSpread(state, "walk_vs_paired", ratios(seconds[walk], seconds[paired]));
    reportSpread(state, "scalar_vs_paired", ratios(seconds[scalar], seconds[pairedScalar]));
    reportSpread(state, "proc_ratio", ratios(seconds[proc], bare));
    reportSpread(state, "before_ratio", ratios(seconds[before], bare));
    reportSpread(state, "walk_vs_before", ratios(seconds[walk], seconds[before]));
    reportSpread(state, "monitor_ratio", ratios(seconds[walkMonitored], seconds[walk]));
    reportSpread(state, "stamps_ratio", ratios(seconds[proc], seconds[procWithoutStamps]));
}

BENCHMARK(BM_WalkRatio)->Arg(11)->Arg(12)->Arg(13)->MinTime(3.0)->Unit(benchmark::kMillisecond);

// The monitor's cost alone, over a range long enough (about 20 ms a walk) for a fine figure:
// the walk reporting to a monitor (every ~2^20 steps, each report reading the stop request)
// over the same walk without one, alternating.
void BM_MonitorCost(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr std::uint32_t length = 50'000'000;
    RangeTask task;
    task.n = static_cast<std::uint32_t>(state.range(0));
    task.first = BigInteger(0u);
    task.last = BigInteger(length);
    JobMonitor monitor;
    monitor.beginJob(0, 1, length);
    RangeTask monitored = task;
    monitored.monitor = &monitor;
    std::vector<double> plain, reporting;
    std::size_t pass = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < 2; ++k) {
            const bool withMonitor = sideInTurn(pass, k, 2) == 1;
            monitor.beginRun();
            RangeWorkerState worker;
            const auto start = Clock::now();
            walkRange(withMonitor ? monitored : task, worker);
            (withMonitor ? reporting : plain)
                .push_back(std::chrono::duration<double>(Clock::now() - start).count());
            benchmark::DoNotOptimize(worker.permutation.data());
        }
        ++pass;
    }
    std::vector<double> ratios;
    for (std::size_t i = 0; i < pass; ++i)
        ratios.push_back(reporting[i] / plain[i]);
    reportSpread(state, "monitor_ratio", ratios);
    state.counters["target"] = 1.01;
}

BENCHMARK(BM_MonitorCost)->Arg(12)->MinTime(3.0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
