// BigInteger: floor division's worked results, the sign rules, aliasing, increment, ordering
// and the error texts.

#include "BlockTestHelpers.h"
#include "ExpectThrowsText.h"

#include "bignum/BigInteger.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstdint>
#include <utility>

using namespace bignum;

namespace {

// The magnitude is formed by unsigned subtraction from zero, because negating the smallest int64
// as a signed value would overflow. For -5 the cast gives 2^64 - 5, and 0 minus that wraps to 5.
BigInteger integer(std::int64_t value) {
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Least significant block first; the second block is zero for magnitudes below 2^32.
    const BigUnsigned m =
        number({static_cast<Block>(magnitude), static_cast<Block>(magnitude >> 32)});
    // The sign is zero exactly when the value is, which the constructor's debug assertion demands.
    return BigInteger(m, value < 0 ? BigInteger::negative
                                   : (value == 0 ? BigInteger::zero : BigInteger::positive));
}

// Inverse of integer() for magnitudes below 2^63. A longer magnitude is reported as a failure and
// then read only in its low two blocks. Block 1 is read even when the number has fewer than two
// blocks, so this relies on block() giving zero beyond the length.
std::int64_t valueOf(const BigInteger& x) {
    const BigUnsigned& m = x.magnitude();
    EXPECT_LE(m.length(), 2u);
    EXPECT_EQ(x.sign() == BigInteger::zero, m.isZero()) << "sign zero exactly for magnitude zero";
    // The upper block is widened before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    const std::int64_t magnitude =
        static_cast<std::int64_t>(m.block(0) | (std::uint64_t{m.block(1)} << 32));
    return x.sign() == BigInteger::negative ? -magnitude : magnitude;
}

} // namespace

// A build with assertions on stops a number whose sign disagrees with its magnitude where it is
// made, not where it is first misread.
TEST(BigIntegerConstruction, SignAndMagnitudeMustAgree) {
    // With NDEBUG defined this macro merely runs the statement and expects no death, so the test
    // holds in release builds too.
    EXPECT_DEBUG_DEATH(BigInteger(BigUnsigned(5u), BigInteger::zero), "zero sign exactly");
    EXPECT_DEBUG_DEATH(BigInteger(BigUnsigned(), BigInteger::positive), "zero sign exactly");
    EXPECT_EQ(BigInteger(BigUnsigned(), BigInteger::zero).sign(), BigInteger::zero);
}

// Each row satisfies dividend = quotient * divisor + remainder, and a non-zero remainder takes the
// divisor's sign. Truncation would give -7 / 2 = -3 remainder -1; the floor is -4, leaving 1.
// Division by zero is defined here: quotient 0, and the dividend stays as the remainder.
TEST(BigIntegerDivision, FloorDivisionWorkedResults) {
    struct Row {
        std::int64_t dividend, divisor, quotient, remainder;
    };
    const Row rows[] = {
        {7, 2, 3, 1},
        {7, -2, -4, -1},
        {-7, 2, -4, 1},
        {-7, -2, 3, -1},
        {-6, 2, -3, 0},
        {1, -3, -1, -2},
        {0, 5, 0, 0},
        {5, 0, 0, 5},
        // Multi-block magnitudes with differing signs take the decrement-and-correct route.
        {-(std::int64_t{1} << 40), 3, -366503875926, 2},
        {std::int64_t{1} << 40, -(std::int64_t{1} << 33), -128, 0},
    };
    for (const Row& row : rows) {
        BigInteger r = integer(row.dividend);
        BigInteger q = integer(12345); // overwritten
        // The receiver goes in as the dividend and comes out as the remainder.
        r.divideWithRemainder(integer(row.divisor), q);
        EXPECT_EQ(valueOf(q), row.quotient) << row.dividend << " / " << row.divisor;
        EXPECT_EQ(valueOf(r), row.remainder) << row.dividend << " % " << row.divisor;
        // Operator / throws for a zero divisor instead of returning 0, so that row is left out
        // here.
        if (row.divisor != 0) {
            EXPECT_EQ(valueOf(integer(row.dividend) / integer(row.divisor)), row.quotient);
        }
    }
}

TEST(BigIntegerDivision, AliasingAndErrors) {
    BigInteger r = integer(-9);
    expectThrowsText(
        [&] { r.divideWithRemainder(integer(2), r); },
        "BigInteger::divideWithRemainder: Cannot write quotient and remainder into the "
        "same variable");
    // The refusal has to come before anything is written: the dividend is still intact.
    EXPECT_EQ(valueOf(r), -9);

    BigInteger q;
    r.divideWithRemainder(r, q);
    EXPECT_EQ(valueOf(q), 1);
    EXPECT_EQ(valueOf(r), 0);

    r = integer(-9);
    BigInteger d = integer(4);
    // Here the quotient overwrites the divisor, yet the floor correction needs the divisor: 9 / 4
    // gives 2 remainder 1, which becomes -3 and 4 - 1 = 3.
    r.divideWithRemainder(d, d);
    EXPECT_EQ(valueOf(d), -3);
    EXPECT_EQ(valueOf(r), 3);

    expectThrowsText([] { (void)(integer(5) / BigInteger()); },
                     "BigInteger::operator /: division by zero");
}

TEST(BigIntegerArithmetic, SignRulesOfAddSubtractMultiply) {
    struct Row {
        std::int64_t a, b;
    };
    // The pairs cover equal and opposite signs with either magnitude larger, and exact
    // cancellation, where the result must take the zero sign. The last two rows borrow across a
    // block boundary and cancel two-block magnitudes.
    const Row rows[] = {{0, 0},
                        {0, -5},
                        {5, 0},
                        {3, 5},
                        {-3, -5},
                        {3, -5},
                        {-3, 5},
                        {5, -5},
                        {-5, 5},
                        {5, 5},
                        {-5, -5},
                        {7, -3},
                        {-(std::int64_t{1} << 33), 1},
                        {std::int64_t{1} << 32, -(std::int64_t{1} << 32)}};
    for (const Row& row : rows) {
        BigInteger sum, difference, product;
        sum.add(integer(row.a), integer(row.b));
        difference.subtract(integer(row.a), integer(row.b));
        product.multiply(integer(row.a), integer(row.b));
        EXPECT_EQ(valueOf(sum), row.a + row.b) << row.a << " + " << row.b;
        EXPECT_EQ(valueOf(difference), row.a - row.b) << row.a << " - " << row.b;
        EXPECT_EQ(valueOf(integer(row.a) - integer(row.b)), row.a - row.b);
        // The last row's product is -2^64, which neither int64 nor the two blocks read by valueOf
        // can hold, so products are compared only for small a.
        if (row.a > -(std::int64_t{1} << 31) && row.a < (std::int64_t{1} << 31)) {
            EXPECT_EQ(valueOf(product), row.a * row.b) << row.a << " * " << row.b;
            EXPECT_EQ(valueOf(integer(row.a) * integer(row.b)), row.a * row.b);
        }
    }
}

TEST(BigIntegerArithmetic, ReceiverAsOperand) {
    BigInteger x = integer(-21);
    x.add(x, x);
    EXPECT_EQ(valueOf(x), -42);
    x.subtract(x, x);
    EXPECT_EQ(valueOf(x), 0);
    EXPECT_EQ(x.sign(), BigInteger::zero);
    x = integer(-3);
    x.multiply(x, x);
    EXPECT_EQ(valueOf(x), 9);
    BigInteger y = integer(10);
    // The receiver is the subtrahend, so its sign and blocks must be read before the result
    // replaces them: 4 - 10 = -6.
    y.subtract(integer(4), y);
    EXPECT_EQ(valueOf(y), -6);
}

TEST(BigIntegerIncrement, CrossesZeroAndShrinksNegativeMagnitudes) {
    BigInteger minusOne = integer(-1);
    ++minusOne;
    EXPECT_EQ(minusOne.sign(), BigInteger::zero);
    EXPECT_EQ(minusOne.magnitude().length(), 0u);

    BigInteger zero;
    ++zero;
    EXPECT_EQ(valueOf(zero), 1);
    EXPECT_EQ(zero.sign(), BigInteger::positive);

    // Incrementing a negative number decrements its magnitude: 2^32 becomes 0xFFFFFFFF, and the
    // emptied top block must be dropped from the length.
    BigInteger minusTwoTo32 = integer(-(std::int64_t{1} << 32));
    ++minusTwoTo32;
    EXPECT_EQ(valueOf(minusTwoTo32), -(std::int64_t{1} << 32) + 1);
    EXPECT_EQ(minusTwoTo32.magnitude().length(), 1u);

    // The opposite case: the carry out of a full block needs a second one.
    BigInteger counter = integer(0xFFFFFFFFll);
    ++counter;
    EXPECT_EQ(valueOf(counter), std::int64_t{1} << 32);
}

TEST(BigIntegerCompare, OrdersBySignThenMagnitude) {
    // Every pair is compared in both orders. Among negatives the larger magnitude is the smaller
    // number, as with -5 and -3.
    const std::int64_t ascending[] = {-(std::int64_t{1} << 40), -5, -3, 0, 3, 5,
                                      std::int64_t{1} << 40};
    for (std::int64_t a : ascending) {
        for (std::int64_t b : ascending) {
            const int expected = (a > b) - (a < b);
            EXPECT_EQ(integer(a).compare(integer(b)), expected) << a << " vs " << b;
            EXPECT_EQ(integer(a) < integer(b), a < b) << a << " < " << b;
            EXPECT_EQ(integer(a) == integer(b), a == b) << a << " == " << b;
        }
    }
}

TEST(BigIntegerCompare, EqualityNeedsSignAndEveryBlock) {
    EXPECT_FALSE(integer(5) == integer(-5));
    // Only the most significant block differs.
    EXPECT_FALSE(BigInteger(number({1, 2}), BigInteger::positive) ==
                 BigInteger(number({1, 3}), BigInteger::positive));
}

TEST(BigIntegerCompare, SignOutsideTheThreeValuesIsAnInternalError) {
    // The magnitude is non-zero and so is the sign, so the constructor's zero check lets this
    // value through.
    const BigInteger bad(number({1}), static_cast<BigInteger::Sign>(2));
    // Comparing the object with itself makes the signs equal, which forces compare() to interpret
    // the invalid sign.
    expectThrowsText([&] { (void)bad.compare(bad); }, "BigInteger internal error");
    expectThrowsText([&] { (void)(bad < bad); }, "BigInteger internal error");
    EXPECT_EQ(bad.compare(integer(1)), 1) << "different signs decide without the check";
    EXPECT_TRUE(bad == bad) << "operator == raises nothing";
}

TEST(BigIntegerStorage, ConstructionFromEveryIntegerType) {
    EXPECT_EQ(BigInteger(5), BigInteger(number({5}), BigInteger::positive));
    EXPECT_EQ(BigInteger(-5), BigInteger(number({5}), BigInteger::negative));
    EXPECT_EQ(BigInteger(0).sign(), BigInteger::zero);
    // The magnitude 2^63 does not fit in int64, so the constructor cannot simply negate its
    // argument.
    EXPECT_EQ(BigInteger(std::numeric_limits<std::int64_t>::min()),
              BigInteger(number({0, 0x80000000u}), BigInteger::negative));
    EXPECT_EQ(BigInteger(std::uint64_t{1} << 32), BigInteger(number({0, 1}), BigInteger::positive));
    // A narrow negative type must yield magnitude 1, not the 65535 of its 16-bit pattern.
    EXPECT_EQ(BigInteger(std::int16_t{-1}), BigInteger(number({1}), BigInteger::negative));
}

TEST(BigIntegerStorage, ConstructionCopyAndMove) {
    const BigInteger zero(0u);
    EXPECT_EQ(zero.sign(), BigInteger::zero);
    EXPECT_EQ(zero.magnitude().capacity(), 0u);
    const BigInteger seven(7u);
    EXPECT_EQ(seven.sign(), BigInteger::positive);

    BigInteger source(withCapacity({1, 2}, 5), BigInteger::negative);
    const BigInteger copy(source);
    // A copy allocates for the blocks in use, not for the source's spare capacity.
    EXPECT_EQ(copy.magnitude().capacity(), 2u);
    EXPECT_EQ(copy, source);

    BigInteger moved(std::move(source));
    EXPECT_EQ(moved, copy);
    EXPECT_EQ(source.sign(), BigInteger::zero) << "the moved-from value is a proper zero";
    EXPECT_EQ(source.magnitude().length(), 0u);

    BigInteger target(number({7, 8, 9}), BigInteger::positive);
    // Taken before the assignment: three blocks are enough for the two being copied, so the
    // pointer must not change.
    const Block* array = target.magnitude().blocks();
    target = copy;
    EXPECT_EQ(target, copy);
    EXPECT_EQ(target.magnitude().blocks(), array) << "assignment reuses the array";
}
