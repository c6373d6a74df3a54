// Slow: factorials up to 1,000,000! and their decimal text against GMP, through the large
// levels that the quick tests do not reach (pieces of the outermost product, squares from their
// halves, transforms of every length step, the text's divisions by whole-product reciprocals).

#include "engine/Factorial.h"

#include "TestNumbers.h"

#include "bignum/DecimalText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

using bignum::BigInteger;

namespace {

struct Mpz {
    Mpz() { mpz_init(value); }
    ~Mpz() { mpz_clear(value); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    mpz_t value;
};

std::string gmpText(const mpz_t value) {
    std::string text(mpz_sizeinbase(value, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, value);
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

// Powers of two and their neighbours (where the levels' halving changes), sizes where the
// outermost product changes its piece count, and seeded random ones in between.
TEST(FactorialExactness, LargeFactorialsAndTheirTextMatchGmp) {
    constexpr std::uint64_t seed = 2718;
    std::mt19937_64 random(seed);
    std::vector<std::uint32_t> sizes = {65535, 65536, 131073, 262144, 333333, 524287, 1000000};
    for (int i = 0; i < 40; ++i)
        sizes.push_back(40000 + static_cast<std::uint32_t>(random() % 960000));
    Mpz expected;
    BigInteger result;
    for (const std::uint32_t n : sizes) {
        mpz_fac_ui(expected.value, n);
        factorial(result, n);
        ASSERT_EQ(result, bigFromMpz(expected.value)) << n << "! (seed " << seed << ")";
        if (n % 3 == 0 || n == 1000000) {
            ASSERT_EQ(bignum::toDecimalString(result), gmpText(expected.value))
                << "text of " << n << "!";
        }
    }
}

} // namespace
