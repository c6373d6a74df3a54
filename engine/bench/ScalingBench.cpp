// A whole job at N = 12 (479,001,600 permutations) through the real coordinator, once with one
// worker thread and once with one per processor. Target: a speedup of at least 0.8 times the
// processor count. Each job runs once; it takes seconds.

#include "engine/Coordinator.h"
#include "platform/MessageQueueWindow.h"
#include "platform/Processors.h"
#include "platform/Thread.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr std::uint32_t elements = 12;

// The job's own measured duration, as the dialog would report it.
double jobMilliseconds(std::uint32_t threads) {
    platform::MessageQueueWindow window;
    platform::setMainWindow(&window);
    auto* job = new BenchmarkJob{.n = elements, .times = 1, .threads = threads};
    if (!platform::startThread(BenchmarkThreadProc, job)) {
        delete job;
        platform::setMainWindow(nullptr);
        return -1;
    }
    const platform::Message done = window.waitMessage();
    platform::setMainWindow(nullptr);
    const std::unique_ptr<BenchmarkJob> back(reinterpret_cast<BenchmarkJob*>(done.wParam));
    return back->failure == nullptr ? back->durationMs : -1;
}

void BM_JobScaling(benchmark::State& state) {
    const std::uint32_t cores = platform::processorCount();
    double single = 0, parallel = 0;
    for (auto _ : state) {
        single = jobMilliseconds(1);
        parallel = jobMilliseconds(cores);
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
}

BENCHMARK(BM_JobScaling)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
