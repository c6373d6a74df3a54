// The kernel's products against GMP at sizes just below, at and above every crossover, for
// balanced, unbalanced and squared operands. Seeded; the seed is printed on failure.

#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/MultiplicationThresholds.h"
#include "bignum/detail/NumberTheoreticTransform.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <bit>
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

// Every transform length 2^k and 3 2^k up to 3 2^17, products and squares: the transform's
// levels go in pairs, so these reach an odd and an even count of levels both inside and above
// its cache blocks, and lengths below one block.
TEST(LimbMultiplication, TransformAtEveryLength) {
    std::mt19937_64 random(seed + 5);
    for (std::size_t power = 2; power <= (std::size_t{1} << 17); power *= 2) {
        for (const std::size_t length : {power, 3 * power / 2}) {
            // The most limbs whose square takes this length.
            std::size_t low = 1, high = 1;
            while (detail::transformLength(high, high) <= length) {
                low = high;
                high *= 2;
            }
            while (high - low > 1) {
                const std::size_t middle = low + (high - low) / 2;
                (detail::transformLength(middle, middle) <= length ? low : high) = middle;
            }
            // Length 4 is no square's: 2 limbs take 3, 3 limbs 6.
            const std::size_t nb = detail::transformLength(low, low) == length ? low : low + 1;
            SCOPED_TRACE("seed " + std::to_string(seed) + ", length " + std::to_string(length) +
                         ", " + std::to_string(low) + " x " + std::to_string(nb) + " limbs");
            ASSERT_EQ(detail::transformLength(low, nb), length);
            const std::vector<Limb> a = randomLimbs(random, low);
            const std::vector<Limb> b = randomLimbs(random, nb);
            std::vector<Limb> r(low + nb, 0x5555);
            detail::multiplyByTransform(r.data(), a.data(), low, b.data(), nb);
            ASSERT_EQ(r, gmpProduct(a, b));
            r.resize(2 * low);
            detail::multiplyByTransform(r.data(), a.data(), low, a.data(), low);
            ASSERT_EQ(r, gmpProduct(a, a)) << "square";
        }
    }
}

namespace {

// a * b modulo B^limbs - 1 by GMP, in [0, B^limbs - 1).
std::vector<Limb> gmpCyclicProduct(const std::vector<Limb>& a, const std::vector<Limb>& b,
                                   std::size_t limbs) {
    const std::vector<Limb> product = gmpProduct(a, b);
    mpz_t value, modulus;
    mpz_init(value);
    mpz_init(modulus);
    mpz_import(value, product.size(), -1, sizeof(Limb), 0, 0, product.data());
    mpz_ui_pow_ui(modulus, 2, 64 * limbs);
    mpz_sub_ui(modulus, modulus, 1);
    mpz_mod(value, value, modulus);
    std::vector<Limb> r(limbs, 0);
    mpz_export(r.data(), nullptr, -1, sizeof(Limb), 0, 0, value);
    mpz_clear(value);
    mpz_clear(modulus);
    return r;
}

} // namespace

// At the coefficient bound's edge: for each width c whose widest count of coefficients m = 2^b
// gives b + 2 c = 185, all-ones operands (every coefficient 2^c - 1) of the longest length with
// that m, so that a convolution coefficient's sum m (2^c - 1)^2 comes within a factor 2 of the
// three primes' product; one more bit allowed anywhere overflows it. Whole products and cyclic
// ones at the length and width that the cyclic shape takes for them.
TEST(LimbMultiplication, ProductsAtTheCoefficientBound) {
    const struct {
        std::size_t limbs;
        unsigned width;
    } rows[] = {{704, 88}, {2784, 87}, {11008, 86}, {43520, 85}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.limbs) + " limbs");
        const std::size_t na = row.limbs - 1;
        const std::vector<Limb> ones(na, ~Limb{0});
        const std::size_t m = (64 * na + row.width - 1) / row.width;
        ASSERT_EQ(std::bit_width(m - 1) + 2 * row.width, 185u) << "not at the edge";
        const detail::CyclicShape shape = detail::cyclicShape(na, na, row.limbs);
        EXPECT_EQ(shape.limbs, row.limbs);
        EXPECT_EQ(64 * shape.limbs / shape.length, row.width) << "not the widest coefficients";
        std::vector<Limb> r(shape.limbs, 0x5555);
        detail::multiplyCyclic(r.data(), ones.data(), na, ones.data(), na, shape.limbs);
        ASSERT_EQ(r, gmpCyclicProduct(ones, ones, shape.limbs));
        const std::vector<Limb> other(na - 1, ~Limb{0}); // not a square
        detail::multiplyCyclic(r.data(), ones.data(), na, other.data(), na - 1, shape.limbs);
        ASSERT_EQ(r, gmpCyclicProduct(ones, other, shape.limbs));
        std::vector<Limb> whole(2 * na, 0x5555);
        detail::multiplyByTransform(whole.data(), ones.data(), na, ones.data(), na);
        ASSERT_EQ(whole, gmpProduct(ones, ones));
    }
}

// Products modulo B^L - 1 that wrap round (na + nb > L) and that do not, at the shortest lengths
// and across the coefficient widths; all-ones operands, B^L - 1 (which is 0) and B^L - 2.
TEST(LimbMultiplication, CyclicProductsAgainstGmp) {
    std::mt19937_64 random(seed + 4);
    const std::size_t rows[][3] = {
        // na, nb, at least
        {1, 1, 1},          {40, 30, 50},       {100, 100, 102},    {1000, 1500, 1502},
        {3000, 6000, 6002}, {6000, 6000, 6002}, {6000, 6000, 9000}, {20000, 40000, 40002},
        {500, 40000, 40002},
    };
    for (const auto& row : rows) {
        const detail::CyclicShape shape = detail::cyclicShape(row[0], row[1], row[2]);
        SCOPED_TRACE(std::to_string(row[0]) + " x " + std::to_string(row[1]) + " modulo B^" +
                     std::to_string(shape.limbs) + " - 1");
        ASSERT_GE(shape.limbs, std::max({row[0], row[1], row[2]}));
        const std::vector<Limb> a = randomLimbs(random, row[0]);
        const std::vector<Limb> b = randomLimbs(random, row[1]);
        std::vector<Limb> r(shape.limbs, 0x5555);
        detail::multiplyCyclic(r.data(), a.data(), a.size(), b.data(), b.size(), shape.limbs);
        ASSERT_EQ(r, gmpCyclicProduct(a, b, shape.limbs));
        const std::vector<Limb> ones(shape.limbs, ~Limb{0}); // B^L - 1 itself: 0
        detail::multiplyCyclic(r.data(), ones.data(), ones.size(), b.data(), b.size(),
                               shape.limbs);
        ASSERT_EQ(r, std::vector<Limb>(shape.limbs, 0));
        // (B^L - 2)^2 = 1: the convolution's sum wraps round with a carry out of the top.
        std::vector<Limb> minusOne(shape.limbs, ~Limb{0});
        minusOne[0] -= 1;
        detail::multiplyCyclic(r.data(), minusOne.data(), minusOne.size(), minusOne.data(),
                               minusOne.size(), shape.limbs);
        std::vector<Limb> one(shape.limbs, 0);
        one[0] = 1;
        ASSERT_EQ(r, one);
        const std::vector<Limb> almost(row[0], ~Limb{0});
        detail::multiplyCyclic(r.data(), almost.data(), almost.size(), almost.data(),
                               almost.size(), shape.limbs);
        ASSERT_EQ(r, gmpCyclicProduct(almost, almost, shape.limbs));
    }
    // About half the whole product's transform where L is near the longer operand.
    EXPECT_LT(2 * detail::cyclicShape(6000, 6000, 6002).length,
              3 * detail::transformLength(6000, 6000));
}
