// divideWithRemainder and the text of large numbers against GMP: around the reciprocal
// division's crossover, unbalanced operands, the aliased forms and the storage effects at these
// sizes; the text in every base 2..36 where the top powers divide through their reciprocal.

#include "AliasedForms.h"
#include "GmpReference.h"

#include "bignum/BigUnsigned.h"
#include "bignum/BigUnsignedInABase.h"
#include "bignum/StreamOutput.h"
#include "bignum/detail/ReciprocalDivision.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace bignum;
using gmp_reference::Mpz;
using gmp_reference::OperandGenerator;
using gmp_reference::sameValue;
using gmp_reference::toMpz;

namespace {

constexpr std::uint64_t seed = 8191;

// Exactly `blocks` blocks, random ones mixed with runs of zeros and of ones.
BigUnsigned exactly(OperandGenerator& generate, BigUnsigned::Index blocks) {
    std::vector<Block> b(blocks);
    const bool runs = generate.next() % 2 != 0;
    for (Block& block : b) {
        const std::uint64_t r = generate.next();
        block = !runs || r % 4 < 2 ? static_cast<Block>(r >> 32) : (r % 4 == 2 ? 0 : ~Block{0});
    }
    b.back() |= 1;
    return BigUnsigned::fromBlocks(b.data(), blocks);
}

// Every division entry form: a fresh quotient, the divisor as the quotient object, the divisor
// as the receiver; with the storage effects of a fresh quotient and an exact-size dividend.
void checkDivision(const BigUnsigned& a, const BigUnsigned& b) {
    Mpz ma, mb, q, r;
    toMpz(a, ma);
    toMpz(b, mb);
    mpz_tdiv_qr(q.get(), r.get(), ma.get(), mb.get());

    BigUnsigned remainder(a);
    BigUnsigned quotient;
    remainder.divideWithRemainder(b, quotient);
    EXPECT_TRUE(sameValue(quotient, q)) << "quotient";
    EXPECT_TRUE(sameValue(remainder, r)) << "remainder";
    EXPECT_EQ(remainder.capacity(), a.length() + 1) << "ensureCapacityPreserving(L + 1)";
    EXPECT_EQ(quotient.capacity(), a.length() - b.length() + 1) << "ensureCapacity(L - len(D) + 1)";

    gmp_reference::checkDivisorAsQuotient(remainder, quotient, a, b, q, r);
    gmp_reference::checkDivisorAsReceiver(remainder, quotient, a);
}

void checkText(const BigUnsigned& x, Base base) {
    Mpz mx;
    toMpz(x, mx);
    const std::string expected = gmp_reference::text(mx, base);
    const BigUnsignedInABase digits(x, base);
    EXPECT_EQ(digits.length(), expected.size()) << "base " << base;
    EXPECT_EQ(static_cast<std::string>(digits), expected) << "base " << base;
}

} // namespace

TEST(LargeDivision, AroundTheReciprocalCrossoverAndUnbalanced) {
    OperandGenerator generate(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Two blocks to a limb: the crossover in blocks.
    constexpr BigUnsigned::Index x = 2 * bignum::detail::reciprocalDivisionLimbs;
    struct Shape {
        BigUnsigned::Index dividend, divisor;
        const char* what;
    };
    const Shape shapes[] = {
        {2 * x - 2, x - 1, "2n / n just below the crossover"},
        {2 * x, x, "2n / n at the crossover"},
        {2 * x + 3, x + 2, "2n / n just above the crossover"},
        {5000, 2500, "2n / n with Newton steps"},
        {100000, 50000, "2n / n with transform products"},
        {14001, 1600, "several quotient chunks"},
        {5000, 3400, "quotient shorter than half the divisor"},
        {4000, 3999, "divisor one block below the dividend"},
        {3000, 3000, "equal lengths"},
        {20000, 1, "huge dividend, one-block divisor"},
        {20000, 2, "huge dividend, one-limb divisor"},
        {20000, 3, "huge dividend, short divisor"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const BigUnsigned a = exactly(generate, shape.dividend);
        checkDivision(a, exactly(generate, shape.divisor));
        // A divisor with the dividend's top blocks: the largest quotient digits.
        const BigUnsigned top =
            BigUnsigned::fromBlocks(a.blocks() + (shape.dividend - shape.divisor), shape.divisor);
        checkDivision(a, top);
    }
}

TEST(LargeText, EveryBaseWhereThePowersDivideThroughTheirReciprocal) {
    OperandGenerator generate(seed + 1);
    SCOPED_TRACE("seed " + std::to_string(seed + 1));
    // At 3,000 blocks the top powers of every base have several hundred limbs.
    for (Base base = 2; base <= 36; ++base) {
        checkText(exactly(generate, 3000), base);
    }
    // Decimal around the sizes where the top power reaches the crossover, and long runs of
    // zero and nine digits (10^k and 10^k - 1), which leave whole pieces zero.
    for (const BigUnsigned::Index blocks : {1600u, 1700u, 1800u, 12000u}) {
        checkText(exactly(generate, blocks), 10);
    }
    Mpz power;
    mpz_ui_pow_ui(power.get(), 10, 60000);
    const BigUnsigned tenToThe = gmp_reference::fromMpz(power);
    std::ostringstream os;
    os << tenToThe;
    EXPECT_EQ(os.str(), "1" + std::string(60000, '0'));
    BigUnsigned nines = tenToThe;
    --nines;
    checkText(nines, 10);
}
