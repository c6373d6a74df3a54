// multiply of two n-block numbers against mpz_mul on the same values, both in this process. Run
// with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true so that the two
// sides alternate; the ratio is BigUnsigned's median over GMP's.

#include "bignum/BigUnsigned.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>
#include <vector>

using bignum::BigUnsigned;
using bignum::Block;

namespace {

// A fixed seed yields the same blocks on each run. n must be at least 1, since back() needs an
// element.
std::vector<Block> randomBlocks(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<Block> blocks(n);
    for (Block& b : blocks) {
        b = static_cast<Block>(random());
    }
    // Keeps the most significant block from being zero, so the number really has n blocks.
    blocks.back() |= 1;
    return blocks;
}

struct Operands {
    // The seeds depend on n alone, so both benchmarks multiply the same values; they differ
    // between a and b (1100 and 2100 for n = 100), so the product is not set up as a square.
    explicit Operands(std::size_t n) : a(randomBlocks(n, 1000 + n)), b(randomBlocks(n, 2000 + n)) {}
    std::vector<Block> a;
    std::vector<Block> b;
};

void bigUnsignedMultiply(benchmark::State& state) {
    const Operands operands(static_cast<std::size_t>(state.range(0)));
    const auto n = static_cast<BigUnsigned::Index>(operands.a.size());
    const BigUnsigned a = BigUnsigned::fromBlocks(operands.a.data(), n);
    const BigUnsigned b = BigUnsigned::fromBlocks(operands.b.data(), n);
    BigUnsigned product;
    // Operands and product are built before the loop, so their construction is not timed.
    for (auto _ : state) {
        product.multiply(a, b);
        benchmark::DoNotOptimize(product.blocks());
    }
}

void gmpMultiply(benchmark::State& state) {
    const Operands operands(static_cast<std::size_t>(state.range(0)));
    mpz_t a, b, product;
    mpz_inits(a, b, product, nullptr);
    // Order -1 puts the least significant block first, and the zeros mean native byte order and no
    // unused bits in a block.
    mpz_import(a, operands.a.size(), -1, sizeof(Block), 0, 0, operands.a.data());
    mpz_import(b, operands.b.size(), -1, sizeof(Block), 0, 0, operands.b.data());
    for (auto _ : state) {
        mpz_mul(product, a, b);
        benchmark::DoNotOptimize(product->_mp_d);
    }
    mpz_clears(a, b, product, nullptr);
}

} // namespace

// The arguments are block counts and must match those of gmpMultiply for the ratio to compare
// equal work.
BENCHMARK(bigUnsignedMultiply)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(gmpMultiply)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
