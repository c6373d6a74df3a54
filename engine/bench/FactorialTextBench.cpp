// The engine's factorial of N and its decimal text through operator <<, against GMP's mpz_fac_ui
// and mpz_get_str, both sides in the same process and taking turns at going first. Counters: the
// medians of the times and of the per-iteration ratios with their least and greatest values, the
// same for the product alone, and our peak heap use relative to the size of N!'s block array.
// Targets: at most 1.7, 2.0, 1.5 and 1.5 times GMP at N = 3249, 10^5, 10^6 and 10^7, growing
// like the products beyond; peak heap at most 9 times the block array at 10^6.
// BM_CancelLatency: how long the cancellable factorial and text run on once their flag is set.
// BM_StopLatencyPerPhase: the same for each phase of a job of N = 5,000,000 that can last past
// 0.1 s (the count, the coordinator's N! with its two flags, the partition, a worker's unranking
// of an index in the middle, the text), each stopped at fixed moments into it: a whole run of
// the unranking takes minutes. Target: every latency below 0.2 s.

#include "bignum/bench/AllocationCounter.h"
#include "bignum/bench/CountingStreambuf.h"

#include "bignum/BigInteger.h"
#include "bignum/DecimalText.h"
#include "bignum/StreamOutput.h"
#include "bignum/bench/Spread.h"
#include "engine/Factorial.h"
#include "engine/Partition.h"
#include "engine/Unranking.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <list>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using bignum::BigInteger;
using bignum::Block;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

struct SideTimes {
    double productMs = 0;
    double totalMs = 0;
    std::size_t digits = 0;
};

struct PeakRatios {
    double product = 0; // while computing N!
    double total = 0;   // N! and its text
};

SideTimes runOurs(std::uint32_t n, bool withText, PeakRatios& peaks) {
    allocation_counter::resetPeak();
    const std::size_t liveBefore = allocation_counter::liveBytes();
    SideTimes times;
    std::size_t arrayBytes = 0;
    std::size_t productPeakBytes = 0;
    const auto start = Clock::now();
    {
        BigInteger result;
        factorial(result, n);
        const auto productEnd = Clock::now();
        times.productMs = millisecondsBetween(start, productEnd);
        productPeakBytes = allocation_counter::peakBytes() - liveBefore;
        if (withText) {
            // The dialog writes the text into a fixed buffer, so the text is not working memory
            // of the conversion: it is counted, not kept.
            CountingStreambuf counter;
            std::ostream os(&counter);
            os << result;
            times.digits = counter.count;
        }
        arrayBytes = sizeof(Block) * result.magnitude().length();
    }
    times.totalMs = millisecondsBetween(start, Clock::now());
    peaks.product = static_cast<double>(productPeakBytes) / static_cast<double>(arrayBytes);
    peaks.total = static_cast<double>(allocation_counter::peakBytes() - liveBefore) /
                  static_cast<double>(arrayBytes);
    return times;
}

SideTimes runGmp(std::uint32_t n, bool withText) {
    void (*gmpFree)(void*, std::size_t) = nullptr;
    mp_get_memory_functions(nullptr, nullptr, &gmpFree);
    SideTimes times;
    const auto start = Clock::now();
    mpz_t f;
    mpz_init(f);
    mpz_fac_ui(f, n);
    times.productMs = millisecondsBetween(start, Clock::now());
    if (!withText) {
        mpz_clear(f);
        times.totalMs = times.productMs;
        return times;
    }
    char* text = mpz_get_str(nullptr, 10, f);
    times.totalMs = millisecondsBetween(start, Clock::now());
    times.digits = std::char_traits<char>::length(text);
    gmpFree(text, times.digits + 1);
    mpz_clear(f);
    return times;
}

void compareWithGmp(benchmark::State& state, bool withText) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    std::vector<double> oursMs, gmpMs, oursProductMs, gmpProductMs, ratios, productRatios;
    PeakRatios peakRatios;
    bool digitsDiffer = false;
    bool oursFirst = true;
    for (auto _ : state) {
        PeakRatios peaks;
        SideTimes ours, gmp;
        if (oursFirst) {
            ours = runOurs(n, withText, peaks);
            gmp = runGmp(n, withText);
        } else {
            gmp = runGmp(n, withText);
            ours = runOurs(n, withText, peaks);
        }
        oursFirst = !oursFirst;
        digitsDiffer = digitsDiffer || ours.digits != gmp.digits;
        peakRatios.product = std::max(peakRatios.product, peaks.product);
        peakRatios.total = std::max(peakRatios.total, peaks.total);
        oursMs.push_back(ours.totalMs);
        gmpMs.push_back(gmp.totalMs);
        oursProductMs.push_back(ours.productMs);
        gmpProductMs.push_back(gmp.productMs);
        ratios.push_back(ours.totalMs / gmp.totalMs);
        productRatios.push_back(ours.productMs / gmp.productMs);
    }
    if (digitsDiffer) {
        state.SkipWithError("digit counts differ from GMP's");
        return;
    }
    state.counters["ours_product_ms"] = spreadOf(oursProductMs).median;
    state.counters["gmp_product_ms"] = spreadOf(gmpProductMs).median;
    reportSpread(state, "product_ratio", productRatios);
    state.counters["product_peak_ratio"] = peakRatios.product;
    if (withText) {
        state.counters["ours_ms"] = spreadOf(oursMs).median;
        state.counters["gmp_ms"] = spreadOf(gmpMs).median;
        reportSpread(state, "time_ratio", ratios);
        state.counters["peak_ratio"] = peakRatios.total;
    }
}

void BM_FactorialDecimalText(benchmark::State& state) {
    compareWithGmp(state, true);
}

// The product alone, against mpz_fac_ui.
void BM_Factorial(benchmark::State& state) {
    compareWithGmp(state, false);
}

// How long a cancelled computation runs on after its flag is set: the flag is set at fractions
// 0.05, 0.15, ... 0.95 of an uncancelled run's time, and the time from setting it to the return
// is the latency. Its maximum is about the largest gap between two reads of the flag.
template <class Run> void reportCancelLatency(benchmark::State& state, const char* name, Run run) {
    const auto start = Clock::now();
    if (!run(nullptr))
        state.SkipWithError("an uncancelled run reported cancellation");
    const double fullMs = millisecondsBetween(start, Clock::now());
    std::vector<double> latencies;
    for (int tenth = 0; tenth < 10; ++tenth) {
        std::atomic<bool> cancel{false};
        Clock::time_point setAt;
        std::thread canceller([&] {
            std::this_thread::sleep_for(
                std::chrono::duration<double, std::milli>(fullMs * (tenth + 0.5) / 10));
            setAt = Clock::now();
            cancel = true;
        });
        const bool finished = run(&cancel);
        const auto returned = Clock::now();
        canceller.join();
        if (!finished)
            latencies.push_back(millisecondsBetween(setAt, returned));
    }
    state.counters[std::string(name) + "_full_ms"] = fullMs;
    state.counters[std::string(name) + "_cancelled_runs"] = static_cast<double>(latencies.size());
    if (!latencies.empty()) {
        const Spread spread = spreadOf(latencies);
        state.counters[std::string(name) + "_latency_ms_median"] = spread.median;
        state.counters[std::string(name) + "_latency_ms_max"] = spread.max;
    }
}

// How long a computation runs on after its stop is asked at each of the given moments into it;
// moments past its end leave it finished, counted apart. The median and greatest latency.
template <class Run>
void reportStopLatencyAt(benchmark::State& state, const std::string& name,
                         const std::vector<double>& atMs, Run run) {
    std::vector<double> latencies;
    int finished = 0;
    for (const double at : atMs) {
        std::atomic<bool> stop{false};
        Clock::time_point setAt;
        std::atomic<bool> set{false};
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(at));
            setAt = Clock::now();
            set = true;
            stop = true;
        });
        const bool completed = run(stop);
        const auto returned = Clock::now();
        stopper.join();
        if (completed || !set)
            ++finished;
        else
            latencies.push_back(millisecondsBetween(setAt, returned));
    }
    state.counters[name + "_stopped_runs"] = static_cast<double>(latencies.size());
    state.counters[name + "_finished_runs"] = finished;
    if (!latencies.empty()) {
        const Spread spread = spreadOf(latencies);
        state.counters[name + "_latency_ms_median"] = spread.median;
        state.counters[name + "_latency_ms_min"] = spread.min;
        state.counters[name + "_latency_ms_max"] = spread.max;
    }
}

void BM_StopLatencyPerPhase(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const std::vector<double> at = {150, 400, 900, 1700, 3100};
    for (auto _ : state) {
        // The runner's count, then the coordinator's own N! (the cancel and the job's stop).
        reportStopLatencyAt(state, "count", at, [n](const std::atomic<bool>& stop) {
            BigInteger result;
            return factorial(result, n, stop);
        });
        reportStopLatencyAt(state, "coordinator_factorial", at, [n](const std::atomic<bool>& stop) {
            const std::atomic<bool> cancel{false};
            BigInteger result;
            return factorial(result, n, bignum::Cancellation(&cancel, &stop));
        });
        BigInteger total;
        factorial(total, n);
        for (const std::uint32_t threads : {2u, 64u})
            reportStopLatencyAt(state, "partition_" + std::to_string(threads) + "_threads", at,
                                [&](const std::atomic<bool>& stop) {
                                    return !partitionRange(n, total, threads, stop).empty();
                                });
        // The second worker's first index of a job of 2 threads: N! / 2.
        BigInteger middle;
        {
            BigInteger remainder = total;
            remainder.divideWithRemainder(BigInteger(2), middle);
        }
        reportStopLatencyAt(state, "unranking", at, [&](const std::atomic<bool>& stop) {
            std::list<std::uint32_t> remaining;
            std::vector<std::uint32_t> permutation;
            return unrankPermutationUnlessStopped(remaining, n, permutation, middle, stop)
                .has_value();
        });
        reportStopLatencyAt(state, "text", at, [&total](const std::atomic<bool>& stop) {
            return bignum::toDecimalString(total, stop).has_value();
        });
    }
}

// The latency of the cancellable factorial and, separately, of the cancellable text of N!.
void BM_CancelLatency(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        reportCancelLatency(state, "factorial", [n](const std::atomic<bool>* cancel) {
            const std::atomic<bool> never{false};
            BigInteger result;
            return factorial(result, n, cancel != nullptr ? *cancel : never);
        });
        BigInteger value;
        factorial(value, n);
        reportCancelLatency(state, "text", [&value](const std::atomic<bool>* cancel) {
            const std::atomic<bool> never{false};
            return bignum::toDecimalString(value, cancel != nullptr ? *cancel : never).has_value();
        });
    }
}

} // namespace

BENCHMARK(BM_StopLatencyPerPhase)->Arg(5000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CancelLatency)->Arg(1000000)->Arg(3000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FactorialDecimalText)->Arg(3249)->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactorialDecimalText)->Arg(100000)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactorialDecimalText)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);
// Beyond 10^6 the time must grow like the products', not with the square of the size.
BENCHMARK(BM_FactorialDecimalText)->Arg(3000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactorialDecimalText)->Arg(10000000)->Iterations(2)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Factorial)->Arg(3249)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Factorial)->Arg(100000)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Factorial)->Arg(1000000)->Iterations(7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
