// The kernel against GMP's low-level functions on the same limbs, both sides in this process and
// taking turns at going first: multiply (mpn_mul_n), square (mpn_sqr), the division of 2n limbs
// by n (mpn_tdiv_qr) and the decimal text of n limbs (mpn_get_str). Each iteration times one
// batch of calls per side, the batch sized so that it runs for about a millisecond; counters:
// the median ratio of our time to GMP's and its least and greatest value.

#include "bignum/bench/Spread.h"

#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/RadixConversion.h"
#include "bignum/detail/ReciprocalDivision.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

using bignum::detail::Limb;

namespace {

static_assert(sizeof(mp_limb_t) == sizeof(Limb), "GMP's limbs are the kernel's");

using Clock = std::chrono::steady_clock;

std::vector<Limb> randomLimbs(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<Limb> limbs(n);
    for (Limb& x : limbs) {
        x = random();
    }
    limbs.back() |= Limb{1} << 63;
    return limbs;
}

template <class F> double batchMs(F& f, std::size_t calls) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < calls; ++i) {
        f();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class Ours, class Theirs>
void compare(benchmark::State& state, Ours ours, Theirs theirs) {
    // A batch of GMP's side that runs for a millisecond at least.
    std::size_t calls = 1;
    while (batchMs(theirs, calls) < 1.0) {
        calls *= 2;
    }
    std::vector<double> ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        double o, g;
        if (oursFirst) {
            o = batchMs(ours, calls);
            g = batchMs(theirs, calls);
        } else {
            g = batchMs(theirs, calls);
            o = batchMs(ours, calls);
        }
        oursFirst = !oursFirst;
        ratios.push_back(o / g);
    }
    reportSpread(state, "ratio", ratios);
}

void BM_Multiply(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<Limb> a = randomLimbs(n, 1), b = randomLimbs(n, 2);
    std::vector<Limb> r(2 * n);
    std::vector<mp_limb_t> g(2 * n);
    compare(
        state, [&] { bignum::detail::multiplyLimbs(r.data(), a.data(), n, b.data(), n); },
        [&] { mpn_mul_n(g.data(), a.data(), b.data(), static_cast<mp_size_t>(n)); });
    if (!std::equal(r.begin(), r.end(), g.begin()))
        state.SkipWithError("products differ from GMP's");
}

void BM_Square(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<Limb> a = randomLimbs(n, 3);
    std::vector<Limb> r(2 * n);
    std::vector<mp_limb_t> g(2 * n);
    compare(
        state, [&] { bignum::detail::squareLimbs(r.data(), a.data(), n); },
        [&] { mpn_sqr(g.data(), a.data(), static_cast<mp_size_t>(n)); });
    if (!std::equal(r.begin(), r.end(), g.begin()))
        state.SkipWithError("squares differ from GMP's");
}

// 2n limbs by a normalised n-limb divisor, the dividend's top below the divisor.
void BM_Divide(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<Limb> d = randomLimbs(n, 4);
    std::vector<Limb> u = randomLimbs(2 * n, 5);
    u[2 * n - 1] = d[n - 1] - 1;
    std::vector<Limb> work(2 * n);
    std::vector<mp_limb_t> q(n + 1), r(n);
    compare(
        state,
        [&] {
            std::copy(u.begin(), u.end(), work.begin());
            bignum::detail::divideLimbsLong(work.data(), 2 * n, d.data(), n);
        },
        [&] {
            mpn_tdiv_qr(q.data(), r.data(), 0, u.data(), static_cast<mp_size_t>(2 * n), d.data(),
                        static_cast<mp_size_t>(n));
        });
    if (!std::equal(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(n), r.begin()) ||
        !std::equal(work.begin() + static_cast<std::ptrdiff_t>(n), work.end(), q.begin()))
        state.SkipWithError("quotient or remainder differs from GMP's");
}

class CountingSink final : public bignum::detail::DigitSink {
public:
    void put(const bignum::detail::Digit*, std::size_t count) override { digits += count; }
    std::size_t digits = 0;
};

void BM_DecimalText(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<Limb> a = randomLimbs(n, 6);
    std::vector<bignum::Block> blocks(2 * n);
    bignum::detail::limbsToBlocks(blocks.data(), a.data(), 2 * n);
    // mpn_get_str overwrites its operand.
    std::vector<mp_limb_t> work(n + 1);
    std::vector<unsigned char> text(64 * n / 3 + 64);
    std::size_t ours = 0, theirs = 0;
    compare(
        state,
        [&] {
            CountingSink sink;
            bignum::detail::convertToBase(blocks.data(), static_cast<bignum::BigUnsigned::Index>(2 * n), 10, sink);
            ours = sink.digits;
        },
        [&] {
            std::copy(a.begin(), a.end(), work.begin());
            theirs = mpn_get_str(text.data(), 10, work.data(), static_cast<mp_size_t>(n));
        });
    if (ours != theirs)
        state.SkipWithError("digit counts differ from GMP's");
}

} // namespace

// Small sizes: many iterations of short batches; the largest sizes a few.
BENCHMARK(BM_Multiply)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(40);
BENCHMARK(BM_Multiply)->Arg(100000)->Arg(1000000)->Iterations(5);
BENCHMARK(BM_Square)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(40);
BENCHMARK(BM_Square)->Arg(100000)->Arg(1000000)->Iterations(5);
BENCHMARK(BM_Divide)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(500)->Arg(1000)->Arg(3000)->Arg(5000)->Arg(7000)->Arg(10000)->Iterations(40);
BENCHMARK(BM_Divide)->Arg(100000)->Iterations(5);
BENCHMARK(BM_DecimalText)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(20);
BENCHMARK(BM_DecimalText)->Arg(100000)->Arg(1000000)->Iterations(3);

BENCHMARK_MAIN();
