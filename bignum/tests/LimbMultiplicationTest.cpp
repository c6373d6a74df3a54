// The kernel's products against GMP at sizes just below, at and above every crossover, for
// balanced, unbalanced and squared operands. Seeded; the seed is printed on failure.

#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/MultiplicationThresholds.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using bignum::detail::Limb;
namespace detail = bignum::detail;

namespace {

constexpr std::uint64_t seed = 20261222;

// Random limbs rich in all-ones and zero limbs, which provoke long carries; top limb non-zero.
std::vector<Limb> randomLimbs(std::mt19937_64& random, std::size_t n) {
    std::vector<Limb> x(n);
    const unsigned pattern = static_cast<unsigned>(random() % 3);
    for (Limb& limb : x) {
        const unsigned pick = static_cast<unsigned>(random() % 4);
        limb = pattern == 0 || pick == 0 ? random() : pick == 1 ? ~Limb{0} : pick == 2 ? 0 : 1;
    }
    if (x[n - 1] == 0) {
        x[n - 1] = 1 + random() % 1000;
    }
    return x;
}

std::vector<Limb> gmpProduct(const std::vector<Limb>& a, const std::vector<Limb>& b) {
    std::vector<Limb> r(a.size() + b.size());
    static_assert(sizeof(mp_limb_t) == sizeof(Limb));
    if (a.size() >= b.size()) {
        mpn_mul(reinterpret_cast<mp_ptr>(r.data()), reinterpret_cast<mp_srcptr>(a.data()),
                static_cast<mp_size_t>(a.size()), reinterpret_cast<mp_srcptr>(b.data()),
                static_cast<mp_size_t>(b.size()));
    } else {
        mpn_mul(reinterpret_cast<mp_ptr>(r.data()), reinterpret_cast<mp_srcptr>(b.data()),
                static_cast<mp_size_t>(b.size()), reinterpret_cast<mp_srcptr>(a.data()),
                static_cast<mp_size_t>(a.size()));
    }
    return r;
}

void checkProduct(std::mt19937_64& random, std::size_t na, std::size_t nb) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(na) + " x " +
                 std::to_string(nb) + " limbs");
    const std::vector<Limb> a = randomLimbs(random, na);
    const std::vector<Limb> b = randomLimbs(random, nb);
    std::vector<Limb> r(na + nb, 0x5555);
    detail::multiplyLimbs(r.data(), a.data(), na, b.data(), nb);
    ASSERT_EQ(r, gmpProduct(a, b));
}

void checkSquare(std::mt19937_64& random, std::size_t n) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", square of " + std::to_string(n) + " limbs");
    const std::vector<Limb> a = randomLimbs(random, n);
    const std::vector<Limb> expected = gmpProduct(a, a);
    std::vector<Limb> r(2 * n, 0x5555);
    detail::squareLimbs(r.data(), a.data(), n);
    ASSERT_EQ(r, expected);
    std::fill(r.begin(), r.end(), Limb{0x5555});
    detail::multiplyLimbs(r.data(), a.data(), n, a.data(), n);
    ASSERT_EQ(r, expected) << "multiplyLimbs with a and b the same array";
}

std::vector<std::size_t> aroundCrossovers() {
    std::vector<std::size_t> sizes = {1, 2, 3, 5, 8};
    for (const std::size_t t :
         {detail::twoRowSquareLimbs, detail::twoRowSquareLimbs + 2, detail::karatsubaThreshold,
          detail::karatsubaSquareThreshold, detail::toom3Threshold,
          detail::toom3SquareThreshold, 2 * detail::toom3Threshold + 1, detail::transformThreshold,
          detail::transformSquareThreshold}) {
        for (const std::size_t n : {t - 1, t, t + 1}) {
            sizes.push_back(n);
        }
    }
    return sizes;
}

} // namespace

TEST(LimbMultiplication, BalancedProductsAroundEveryCrossover) {
    std::mt19937_64 random(seed);
    for (const std::size_t n : aroundCrossovers()) {
        checkProduct(random, n, n);
        checkProduct(random, n, n - n / 7); // nearly balanced
    }
}

TEST(LimbMultiplication, SquaresAroundEveryCrossover) {
    std::mt19937_64 random(seed + 1);
    for (const std::size_t n : aroundCrossovers()) {
        checkSquare(random, n);
    }
}

TEST(LimbMultiplication, UnbalancedOperandsAreCutIntoPieces) {
    std::mt19937_64 random(seed + 2);
    const std::size_t rows[][2] = {
        {50000, 1},   {50000, 50}, {5000, 33},   {1000, 119},   {999, 121}, {4100, 2000},
        {2500, 2001}, {7, 3000},   {30000, 999}, {30000, 1000}, {300, 150}, {20000, 2100},
    };
    for (const auto& row : rows) {
        checkProduct(random, row[0], row[1]);
        checkProduct(random, row[1], row[0]);
    }
}

TEST(LimbMultiplication, TransformAtLargeSizesAndAllOnes) {
    std::mt19937_64 random(seed + 3);
    checkProduct(random, 40000, 40000);
    checkProduct(random, 33000, 32000);
    // The largest coefficients: every limb 2^64 - 1.
    const std::vector<Limb> ones(30000, ~Limb{0});
    std::vector<Limb> r(2 * ones.size());
    detail::multiplyLimbs(r.data(), ones.data(), ones.size(), ones.data(), ones.size());
    EXPECT_EQ(r, gmpProduct(ones, ones));
}
