// Randomised comparison with GMP of every operation, the aliased forms included. The seed and
// the round are printed on failure; the generator is deterministic.

#include "AliasedForms.h"
#include "GmpReference.h"

#include "bignum/BigInteger.h"
#include "bignum/BigUnsigned.h"
#include "bignum/BigUnsignedInABase.h"
#include "bignum/StreamOutput.h"
#include "bignum/detail/MultiplicationThresholds.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace bignum;

using gmp_reference::checkDivisorAsQuotient;
using gmp_reference::checkDivisorAsReceiver;
using gmp_reference::checkEveryReceiver;
using gmp_reference::checkSquare;
using gmp_reference::Mpz;
using gmp_reference::OperandGenerator;
using gmp_reference::sameValue;
using gmp_reference::toMpz;

namespace {

// Feeds pseudo-random operands to BigUnsigned and BigInteger and to GMP, and requires equal
// results. Operands are converted with toMpz, GMP computes the expected value, and the shared
// checkers or a direct call run the same operation here, with sameValue or a text comparison as
// the verdict. The check functions use non-fatal expectations and depend on the caller's
// SCOPED_TRACE to identify the operands. Each test seeds its own generator from this constant,
// with offsets 0 to 3, so the operands of one do not depend on how many another draws.
constexpr std::uint64_t seed = 20240611;

std::string streamed(const BigInteger& x, std::ios_base::fmtflags base) {
    std::ostringstream os;
    // The basefield mask clears the default decimal flag first; with two base flags set at once,
    // neither hex nor octal would be selected.
    os.setf(base, std::ios_base::basefield);
    os << x;
    return os.str();
}

// A number of exactly n blocks (its top block non-zero).
BigUnsigned exactly(OperandGenerator& generate, BigUnsigned::Index n) {
    std::vector<Block> blocks(n);
    for (Block& b : blocks) {
        b = static_cast<Block>(generate.next());
    }
    // Keeps the top block from being zero, since fromBlocks drops leading zero blocks and the
    // length would fall below n. This needs n to be at least 1.
    blocks[n - 1] |= 1;
    return BigUnsigned::fromBlocks(blocks.data(), n);
}

void checkUnsignedArithmetic(const BigUnsigned& a, const BigUnsigned& b) {
    Mpz ma, mb, expected, remainder;
    toMpz(a, ma);
    toMpz(b, mb);

    const int order = mpz_cmp(ma.get(), mb.get());
    // mpz_cmp promises only the sign of its result, while compare has to return exactly -1, 0 or
    // 1.
    EXPECT_EQ(a.compare(b), (order > 0) - (order < 0));

    // r and x carry their storage from one operation to the next.
    BigUnsigned r;
    BigUnsigned x;
    mpz_add(expected.get(), ma.get(), mb.get());
    checkEveryReceiver(r, x, a, b, expected, gmp_reference::add, "add");

    mpz_mul(expected.get(), ma.get(), mb.get());
    checkEveryReceiver(r, x, a, b, expected, gmp_reference::multiply, "multiply");
    mpz_mul(expected.get(), ma.get(), ma.get());
    checkSquare(r, x, a, expected);

    if (order >= 0) {
        mpz_sub(expected.get(), ma.get(), mb.get());
        checkEveryReceiver(r, x, a, b, expected, gmp_reference::subtract, "subtract");
    } else {
        // An unsigned difference exists only when a >= b. The failed call may change r, but the
        // division below assigns r before reading it.
        EXPECT_THROW(r.subtract(a, b), const char*);
    }

    if (!b.isZero()) {
        // Truncating division is the right reference here because neither operand is negative; GMP
        // does not define division by zero, hence the test on b.
        mpz_tdiv_qr(expected.get(), remainder.get(), ma.get(), mb.get());
        BigUnsigned quotient;
        r = a;
        r.divideWithRemainder(b, quotient);
        EXPECT_TRUE(sameValue(quotient, expected)) << "quotient";
        EXPECT_TRUE(sameValue(r, remainder)) << "remainder";
        checkDivisorAsQuotient(r, quotient, a, b, expected, remainder);
    }
    BigUnsigned quotient;
    checkDivisorAsReceiver(r, quotient, a);
}

void checkSignedArithmetic(const BigInteger& a, const BigInteger& b) {
    Mpz ma, mb, expected, remainder;
    toMpz(a, ma);
    toMpz(b, mb);

    const int order = mpz_cmp(ma.get(), mb.get());
    EXPECT_EQ(a.compare(b), (order > 0) - (order < 0));
    EXPECT_EQ(a < b, order < 0);
    EXPECT_EQ(a == b, order == 0);

    BigInteger r;
    BigInteger x;
    mpz_add(expected.get(), ma.get(), mb.get());
    checkEveryReceiver(r, x, a, b, expected, gmp_reference::add, "add");

    mpz_sub(expected.get(), ma.get(), mb.get());
    EXPECT_TRUE(sameValue(a - b, expected)) << "operator -";
    checkEveryReceiver(r, x, a, b, expected, gmp_reference::subtract, "subtract");

    mpz_mul(expected.get(), ma.get(), mb.get());
    EXPECT_TRUE(sameValue(a * b, expected)) << "operator *";
    checkEveryReceiver(r, x, a, b, expected, gmp_reference::multiply, "multiply");

    if (b.sign() != BigInteger::zero) {
        // Signed division rounds down, so a non-zero remainder takes the sign of the divisor: -7
        // by 2 gives -4 and 1, where truncation would give -3 and -1.
        mpz_fdiv_qr(expected.get(), remainder.get(), ma.get(), mb.get());
        BigInteger quotient;
        r = a;
        r.divideWithRemainder(b, quotient);
        EXPECT_TRUE(sameValue(quotient, expected)) << "floor quotient";
        EXPECT_TRUE(sameValue(r, remainder)) << "floor remainder";
        EXPECT_TRUE(sameValue(a / b, expected)) << "operator /";
        checkDivisorAsQuotient(r, quotient, a, b, expected, remainder);
    }
}

void checkText(const BigUnsigned& x, bool allBases) {
    Mpz mx;
    toMpz(x, mx);
    for (Base base = 2; base <= 36; ++base) {
        // Without allBases four bases remain: 8 and 16, which are powers of two, and 7 and 10,
        // which are not.
        if (!allBases && base != 10 && base != 16 && base != 8 && base != 7) {
            continue;
        }
        const BigUnsignedInABase digits(x, base);
        const std::string expected = gmp_reference::text(mx, base);
        EXPECT_EQ(static_cast<std::string>(digits), expected) << "base " << base;
        // Zero counts as having no digits, although its text must still equal GMP's.
        EXPECT_EQ(digits.length(), x.isZero() ? 0u : expected.size()) << "base " << base;
    }
    const BigInteger negative(x, x.isZero() ? BigInteger::zero : BigInteger::negative);
    Mpz mn;
    toMpz(negative, mn);
    EXPECT_EQ(streamed(negative, std::ios_base::dec), gmp_reference::text(mn, 10));
    EXPECT_EQ(streamed(negative, std::ios_base::hex), gmp_reference::text(mn, 16));
    EXPECT_EQ(streamed(negative, std::ios_base::oct), gmp_reference::text(mn, 8));
}

} // namespace

TEST(DifferentialAgainstGmp, UnsignedAndSignedArithmeticIncludingAliasedForms) {
    OperandGenerator generate(seed);
    for (int round = 0; round < 4000; ++round) {
        // Operands come from one continuing sequence, so a failing round is reproduced by running
        // from round 0 with this seed, not by starting at that round.
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        const BigUnsigned::Index maxLength = round % 10 == 0 ? 70 : 9;
        const BigUnsigned a = generate.unsignedValue(maxLength);
        // Every third round limits b to 2 blocks, which brings in short divisors; every tenth
        // raises the limit for a from 9 to 70.
        const BigUnsigned b = generate.unsignedValue(round % 3 == 0 ? 2 : maxLength);
        checkUnsignedArithmetic(a, b);
        // When the values differ, swapping them covers both outcomes of subtract: the difference
        // one way and the throw the other.
        checkUnsignedArithmetic(b, a);
        checkSignedArithmetic(generate.signedValue(maxLength), generate.signedValue(maxLength));
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

TEST(DifferentialAgainstGmp, TextInEveryBaseThroughDigitsAndStreams) {
    OperandGenerator generate(seed + 1);
    for (int round = 0; round < 160; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed + 1) + ", round " + std::to_string(round));
        // Beyond 32 blocks the conversion splits by powers of the base.
        checkText(generate.unsignedValue(round % 4 == 0 ? 300 : 40), true);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed + 1) + ", long round " + std::to_string(round));
        checkText(generate.unsignedValue(4000), false);
    }
}

TEST(DifferentialAgainstGmp, LargeProductsAroundEveryCrossoverAndAliased) {
    OperandGenerator generate(seed + 2);
    std::mt19937_64 random(seed + 2);
    // Block counts around each limb crossover (two blocks a limb, odd counts included).
    std::vector<BigUnsigned::Index> sizes;
    for (const std::size_t limbs : {detail::karatsubaThreshold, detail::karatsubaSquareThreshold,
                                    detail::toom3Threshold, detail::toom3SquareThreshold,
                                    detail::transformThreshold, detail::transformSquareThreshold}) {
        const auto blocks = static_cast<BigUnsigned::Index>(2 * limbs);
        // For a threshold of T limbs these counts fill T - 1, T, T, T + 1 and T + 1 limbs, an odd
        // count leaving the top limb half used, so both sides of the crossover are met.
        for (const BigUnsigned::Index n :
             {blocks - 2, blocks - 1, blocks, blocks + 1, blocks + 2}) {
            sizes.push_back(n);
        }
    }
    for (const BigUnsigned::Index n : sizes) {
        SCOPED_TRACE("seed " + std::to_string(seed + 2) + ", " + std::to_string(n) + " blocks");
        const BigUnsigned a = exactly(generate, n);
        // b is 0, 1 or 2 blocks shorter than a, which mixes equal and slightly unequal lengths. As
        // exactly needs at least one block, the smallest threshold must be 3 limbs or more.
        const BigUnsigned b = exactly(generate, n - static_cast<BigUnsigned::Index>(random() % 3));
        Mpz ma, mb, expected;
        toMpz(a, ma);
        toMpz(b, mb);
        mpz_mul(expected.get(), ma.get(), mb.get());
        BigUnsigned r;
        BigUnsigned x;
        checkEveryReceiver(r, x, a, b, expected, gmp_reference::multiply, "multiply");
        mpz_mul(expected.get(), ma.get(), ma.get());
        checkSquare(r, x, a, expected);
    }
}

TEST(DifferentialAgainstGmp, UnbalancedProducts) {
    OperandGenerator generate(seed + 3);
    const BigUnsigned::Index rows[][2] = {{1, 100000}, {100, 100000}, {4001, 100000}, {81, 5000}};
    for (const auto& row : rows) {
        SCOPED_TRACE("seed " + std::to_string(seed + 3) + ", " + std::to_string(row[0]) + " x " +
                     std::to_string(row[1]) + " blocks");
        const BigUnsigned a = exactly(generate, row[0]);
        const BigUnsigned b = exactly(generate, row[1]);
        Mpz ma, mb, expected;
        toMpz(a, ma);
        toMpz(b, mb);
        mpz_mul(expected.get(), ma.get(), mb.get());
        BigUnsigned r;
        r.multiply(a, b);
        EXPECT_TRUE(sameValue(r, expected));
        // Both orders need room for row[0] + row[1] blocks, so the second product overwrites the
        // first in storage that is already large enough.
        r.multiply(b, a);
        EXPECT_TRUE(sameValue(r, expected)) << "operands swapped";
    }
}
