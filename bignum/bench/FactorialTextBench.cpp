// N! by repeated one-block multiplication and its decimal text through operator <<, against
// GMP's mpz_fac_ui and mpz_get_str, both sides in the same process. Counters: the two times, their
// ratio, and our peak heap use relative to the size of N!'s own block array.

#include "AllocationCounter.h"

#include "bignum/BigInteger.h"
#include "bignum/StreamOutput.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <utility>

using namespace bignum;

namespace {

// Counts the characters and keeps none: the dialog writes the text into a fixed buffer, so the
// text is not working memory of the conversion.
class CountingStreambuf final : public std::streambuf {
public:
    std::size_t count = 0;

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            ++count;
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<std::size_t>(n);
        return n;
    }
};

// As the engine computes it: one-block factors, ping-pong between two numbers so that no step
// multiplies into one of its own operands, one assignment at the end.
void factorial(BigInteger& result, std::uint32_t n) {
    BigInteger first(1u);
    BigInteger second;
    BigInteger* current = &first;
    BigInteger* next = &second;
    for (std::uint32_t i = 2; i <= n; ++i) {
        next->multiply(*current, BigInteger(i));
        std::swap(current, next);
    }
    result = *current;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_FactorialDecimalText(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    double oursMs = 0;
    double oursTextMs = 0;
    double gmpMs = 0;
    double peakRatio = 0;
    std::size_t ourDigits = 0;
    std::size_t gmpDigits = 0;
    void (*gmpFree)(void*, std::size_t) = nullptr;
    mp_get_memory_functions(nullptr, nullptr, &gmpFree);

    for (auto _ : state) {
        allocation_counter::resetPeak();
        const std::size_t liveBefore = allocation_counter::liveBytes();
        auto start = std::chrono::steady_clock::now();
        std::size_t arrayBytes = 0;
        {
            BigInteger result;
            factorial(result, n);
            const auto textStart = std::chrono::steady_clock::now();
            CountingStreambuf counter;
            std::ostream os(&counter);
            os << result;
            oursTextMs += millisecondsSince(textStart);
            ourDigits = counter.count;
            arrayBytes = sizeof(Block) * result.magnitude().length();
        }
        oursMs += millisecondsSince(start);
        peakRatio = static_cast<double>(allocation_counter::peakBytes() - liveBefore) /
                    static_cast<double>(arrayBytes);

        start = std::chrono::steady_clock::now();
        mpz_t f;
        mpz_init(f);
        mpz_fac_ui(f, n);
        char* text = mpz_get_str(nullptr, 10, f);
        gmpMs += millisecondsSince(start);
        gmpDigits = std::char_traits<char>::length(text);
        gmpFree(text, gmpDigits + 1);
        mpz_clear(f);
    }
    if (ourDigits != gmpDigits) {
        state.SkipWithError("digit counts differ from GMP's");
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursMs / iterations;
    state.counters["ours_text_ms"] = oursTextMs / iterations;
    state.counters["gmp_ms"] = gmpMs / iterations;
    state.counters["time_ratio"] = oursMs / gmpMs;
    state.counters["peak_ratio"] = peakRatio;
    state.counters["digits"] = static_cast<double>(ourDigits);
}

} // namespace

BENCHMARK(BM_FactorialDecimalText)->Arg(20)->Arg(3249)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactorialDecimalText)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
