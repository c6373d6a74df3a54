#pragma once

// The receiver forms of the in-place operations, each checked against GMP: a fresh receiver and
// the receiver as an operand, where the operation must read an operand before it overwrites it.

#include "GmpReference.h"

#include <gtest/gtest.h>

namespace gmp_reference {

// operation(r, a, b) computes r = a op b in place, as r.add(a, b) does.
inline constexpr auto add = [](auto& r, const auto& a, const auto& b) { r.add(a, b); };
inline constexpr auto subtract = [](auto& r, const auto& a, const auto& b) { r.subtract(a, b); };
inline constexpr auto multiply = [](auto& r, const auto& a, const auto& b) { r.multiply(a, b); };

// The helpers work in the caller's objects, so that a test decides what storage the receivers
// bring: fresh, or grown by earlier operations.

// r = a op b, then x = a op b into x holding the first operand, then into x holding the second.
template <class Number, class Operation>
void checkEveryReceiver(Number& r, Number& x, const Number& a, const Number& b, const Mpz& expected,
                        Operation operation, const char* what) {
    operation(r, a, b);
    EXPECT_TRUE(sameValue(r, expected)) << what;
    x = a;
    operation(x, x, b);
    EXPECT_TRUE(sameValue(x, expected)) << what << " into first operand";
    x = b;
    operation(x, a, x);
    EXPECT_TRUE(sameValue(x, expected)) << what << " into second operand";
}

// r = a * a, then x = x * x with x holding a.
template <class Number>
void checkSquare(Number& r, Number& x, const Number& a, const Mpz& expected) {
    r.multiply(a, a);
    EXPECT_TRUE(sameValue(r, expected)) << "square";
    x = a;
    x.multiply(x, x);
    EXPECT_TRUE(sameValue(x, expected)) << "multiply x by itself into x";
}

// a divided by b with the divisor as the quotient object: remainder = a, quotient = b, then
// remainder.divideWithRemainder(quotient, quotient); q and r are the reference's results.
template <class Number>
void checkDivisorAsQuotient(Number& remainder, Number& quotient, const Number& a, const Number& b,
                            const Mpz& q, const Mpz& r) {
    quotient = b;
    remainder = a;
    remainder.divideWithRemainder(quotient, quotient);
    EXPECT_TRUE(sameValue(quotient, q)) << "quotient, divisor was the quotient";
    EXPECT_TRUE(sameValue(remainder, r)) << "remainder, divisor was the quotient";
}

// a divided by itself, the divisor being the receiver: quotient 1 (0 for zero), remainder 0.
inline void checkDivisorAsReceiver(bignum::BigUnsigned& remainder, bignum::BigUnsigned& quotient,
                                   const bignum::BigUnsigned& a) {
    remainder = a;
    remainder.divideWithRemainder(remainder, quotient);
    EXPECT_TRUE(remainder.isZero()) << "divisor was the receiver";
    EXPECT_EQ(quotient.length(), a.isZero() ? 0u : 1u) << "divisor was the receiver";
}

} // namespace gmp_reference
