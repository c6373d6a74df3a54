// The decimal text of an n-block number (operator <<) against mpz_get_str, and the division of a
// 2n-block number by an n-block one (divideWithRemainder) against mpz_tdiv_qr, both sides in one
// process on the same values, alternating which side runs first. Counters: the median ratio of
// our time to GMP's over the iterations and its spread (lowest and highest ratio); for the text
// also its peak heap use beyond the value itself, relative to the value's block array.
//
// BM_DivisionCrossover compares the reciprocal division (reciprocal included) with Knuth's
// algorithm D on limbs, for placing detail::reciprocalDivisionLimbs.

#include "AllocationCounter.h"
#include "CountingStreambuf.h"

#include "bignum/BigUnsigned.h"
#include "bignum/StreamOutput.h"
#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/ReciprocalDivision.h"
#include "bignum/bench/Spread.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace bignum;

namespace {

BigUnsigned randomNumber(std::mt19937_64& random, std::size_t blocks) {
    std::vector<Block> b(blocks);
    for (Block& x : b) {
        x = static_cast<Block>(random());
    }
    b.back() |= 1;
    return BigUnsigned::fromBlocks(b.data(), static_cast<BigUnsigned::Index>(blocks));
}

void toMpz(const BigUnsigned& x, mpz_t out) {
    mpz_import(out, x.length(), -1, sizeof(Block), 0, 0, x.blocks());
}

template <class F> double timeMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Runs both sides once per iteration, alternating the order, and reports the ratios.
template <class Ours, class Theirs>
void compare(benchmark::State& state, Ours&& ours, Theirs&& theirs) {
    std::vector<double> ratios;
    double oursTotal = 0;
    double gmpTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double o;
        double g;
        if (oursFirst) {
            o = timeMs(ours);
            g = timeMs(theirs);
        } else {
            g = timeMs(theirs);
            o = timeMs(ours);
        }
        oursFirst = !oursFirst;
        oursTotal += o;
        gmpTotal += g;
        ratios.push_back(o / g);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursTotal / iterations;
    state.counters["gmp_ms"] = gmpTotal / iterations;
    const Spread spread = spreadOf(std::move(ratios));
    state.counters["ratio_median"] = spread.median;
    state.counters["ratio_min"] = spread.min;
    state.counters["ratio_max"] = spread.max;
}

void BM_DecimalText(benchmark::State& state) {
    std::mt19937_64 random(1);
    const BigUnsigned x = randomNumber(random, static_cast<std::size_t>(state.range(0)));
    mpz_t mx;
    mpz_init(mx);
    toMpz(x, mx);
    std::string gmpText(mpz_sizeinbase(mx, 10) + 2, '\0');
    std::size_t ourDigits = 0;
    compare(
        state,
        [&] {
            CountingStreambuf counter;
            std::ostream os(&counter);
            os << x;
            ourDigits = counter.count;
        },
        [&] { mpz_get_str(gmpText.data(), 10, mx); });
    allocation_counter::resetPeak();
    const std::size_t liveBefore = allocation_counter::liveBytes();
    {
        CountingStreambuf counter;
        std::ostream os(&counter);
        os << x;
    }
    state.counters["text_peak_ratio"] =
        static_cast<double>(allocation_counter::peakBytes() - liveBefore) /
        static_cast<double>(sizeof(Block) * x.length());
    if (ourDigits != std::char_traits<char>::length(gmpText.c_str())) {
        state.SkipWithError("digit counts differ from GMP's");
    }
    mpz_clear(mx);
}

void BM_DivideTwoByOne(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::mt19937_64 random(2);
    const BigUnsigned a = randomNumber(random, 2 * n);
    const BigUnsigned b = randomNumber(random, n);
    mpz_t ma, mb, mq, mr;
    mpz_inits(ma, mb, mq, mr, nullptr);
    toMpz(a, ma);
    toMpz(b, mb);
    BigUnsigned r;
    BigUnsigned q;
    compare(
        state,
        [&] {
            r = a;
            r.divideWithRemainder(b, q);
        },
        [&] { mpz_tdiv_qr(mq, mr, ma, mb); });
    mpz_t check;
    mpz_init(check);
    toMpz(q, check);
    if (mpz_cmp(check, mq) != 0) {
        state.SkipWithError("quotient differs from GMP's");
    }
    mpz_clears(ma, mb, mq, mr, check, nullptr);
}

// With reuse = 1 the reciprocal is computed in every division; otherwise once, as the text
// does for a power that divides many pieces.
void divisionCrossover(benchmark::State& state, bool reciprocalEachTime) {
    using detail::Limb;
    const auto n = static_cast<std::size_t>(state.range(0));
    std::mt19937_64 random(3);
    std::vector<Limb> u(2 * n), d(n), work(2 * n);
    for (Limb& x : u) {
        x = random();
    }
    for (Limb& x : d) {
        x = random();
    }
    d[n - 1] |= Limb{1} << 63;
    u[2 * n - 1] = d[n - 1] - 1;
    std::vector<Limb> inv(n), scratch(std::max(detail::reciprocalScratchLimbs(n),
                                               detail::reciprocalDivisionScratchLimbs(n)));
    detail::reciprocalLimbs(inv.data(), d.data(), n, scratch.data());
    // "gmp" here is Knuth's algorithm D: the ratio is reciprocal / Knuth.
    compare(
        state,
        [&] {
            work = u;
            if (reciprocalEachTime) {
                detail::reciprocalLimbs(inv.data(), d.data(), n, scratch.data());
            }
            detail::divideLimbsByReciprocal(work.data(), 2 * n, d.data(), n, inv.data(),
                                            scratch.data());
        },
        [&] {
            work = u;
            detail::divideLimbsNormalised(work.data(), 2 * n, d.data(), n,
                                          detail::LimbDivisor(d[n - 1]));
        });
}

void BM_DivisionCrossover(benchmark::State& state) {
    divisionCrossover(state, true);
}

void BM_DivisionCrossoverReusedReciprocal(benchmark::State& state) {
    divisionCrossover(state, false);
}

} // namespace

BENCHMARK(BM_DecimalText)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
// Around the crossover of the reciprocal division in the text (1,040 blocks: 3249!).
BENCHMARK(BM_DecimalText)->Arg(1040)->Arg(3000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimalText)->Arg(500000)->Iterations(5)->Unit(benchmark::kMillisecond);
// The size of 1,000,000!: its top power is close to half the value, the worst case for memory.
BENCHMARK(BM_DecimalText)->Arg(577000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DivideTwoByOne)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DivideTwoByOne)->Arg(500000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DivisionCrossover)
    ->Arg(100)
    ->Arg(200)
    ->Arg(300)
    ->Arg(500)
    ->Arg(700)
    ->Arg(1000)
    ->Arg(1500)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_DivisionCrossoverReusedReciprocal)
    ->Arg(50)
    ->Arg(100)
    ->Arg(150)
    ->Arg(200)
    ->Arg(300)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
