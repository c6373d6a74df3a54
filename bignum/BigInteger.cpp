/*
 * Carries out sign-and-magnitude arithmetic: the sign logic is here, while the digit work is
 * passed to BigUnsigned. The public add, subtract and multiply go through intoReceiver, which
 * picks where an unaliased worker writes; the workers settle the sign from the operands' signs
 * and, where these call for a difference, from a magnitude comparison. Division works in place,
 * turning the receiver from dividend into remainder. The value-returning operators wrap these
 * in-place methods around local results.
 */
#include "bignum/BigInteger.h"

#include <cassert>
#include <utility>

namespace bignum {

namespace {

BigInteger::Sign negated(BigInteger::Sign sign) {
    // The enumerators are -1, 0 and 1, so negation swaps the outer two and keeps zero.
    return static_cast<BigInteger::Sign>(-static_cast<std::int32_t>(sign));
}

} // namespace

BigInteger::BigInteger(const BigUnsigned& magnitude, Sign sign)
    : sign_(sign), magnitude_(magnitude) {
    assert((sign == zero) == magnitude.isZero() && "zero sign exactly for the zero magnitude");
}

BigInteger::BigInteger(BigInteger&& other) noexcept
    : sign_(other.sign_), magnitude_(std::move(other.magnitude_)) {
    // The sign is a plain value that moving would leave unchanged, so it is reset by hand.
    other.sign_ = zero;
}

// No move assignment is declared, so assigning a temporary also lands here and copies the
// magnitude.
BigInteger& BigInteger::operator=(const BigInteger& other) {
    if (this != &other) {
        sign_ = other.sign_;
        magnitude_ = other.magnitude_;
    }
    return *this;
}

// The identity test of the aliasing rule: when the receiver is an operand, the result is built
// in a temporary and then assigned, so that the receiver's array is reused when large enough.
void BigInteger::intoReceiver(const BigInteger& a, const BigInteger& b, Unaliased operation) {
    if (this == &a || this == &b) {
        // A separate result is needed because the workers store sign_ before they have finished
        // reading a and b.
        BigInteger result;
        (result.*operation)(a, b);
        sign_ = result.sign_;
        magnitude_ = result.magnitude_;
        return;
    }
    (this->*operation)(a, b);
}

// |a| - |b| with the sign that goes with the larger magnitude; equal magnitudes give zero.
void BigInteger::setMagnitudeDifference(const BigInteger& a, const BigInteger& b, Sign whenALarger,
                                        Sign whenBLarger) {
    const int order = a.magnitude_.compare(b.magnitude_);
    if (order < 0) {
        sign_ = whenBLarger;
        // The larger magnitude goes first, so the unsigned difference cannot fall below zero.
        magnitude_.subtract(b.magnitude_, a.magnitude_);
    } else if (order == 0) {
        becomeZero();
    } else {
        sign_ = whenALarger;
        magnitude_.subtract(a.magnitude_, b.magnitude_);
    }
}

// Emptied by assignment, so the array stays for reuse.
void BigInteger::becomeZero() {
    magnitude_ = BigUnsigned();
    sign_ = zero;
}

void BigInteger::add(const BigInteger& a, const BigInteger& b) {
    intoReceiver(a, b, &BigInteger::addUnaliased);
}

void BigInteger::addUnaliased(const BigInteger& a, const BigInteger& b) {
    if (a.sign_ == zero) {
        sign_ = b.sign_;
        magnitude_ = b.magnitude_;
    } else if (b.sign_ == zero) {
        sign_ = a.sign_;
        magnitude_ = a.magnitude_;
    } else if (a.sign_ == b.sign_) {
        sign_ = a.sign_;
        magnitude_.add(a.magnitude_, b.magnitude_);
    } else {
        // For 3 + (-5), |b| is larger, so the result takes b's sign and 5 - 3, giving -2.
        setMagnitudeDifference(a, b, a.sign_, b.sign_);
    }
}

void BigInteger::subtract(const BigInteger& a, const BigInteger& b) {
    intoReceiver(a, b, &BigInteger::subtractUnaliased);
}

void BigInteger::subtractUnaliased(const BigInteger& a, const BigInteger& b) {
    if (a.sign_ == zero) {
        magnitude_ = b.magnitude_;
        // For 0 - 0 the negated sign is still zero, so this branch needs no extra case.
        sign_ = negated(b.sign_);
    } else if (b.sign_ == zero) {
        sign_ = a.sign_;
        magnitude_ = a.magnitude_;
    } else if (a.sign_ != b.sign_) {
        sign_ = a.sign_;
        magnitude_.add(a.magnitude_, b.magnitude_);
    } else {
        // For 3 - 5, |b| is larger, so the sign is that of -b and the result is -2.
        setMagnitudeDifference(a, b, a.sign_, negated(b.sign_));
    }
}

void BigInteger::multiply(const BigInteger& a, const BigInteger& b) {
    intoReceiver(a, b, &BigInteger::multiplyUnaliased);
}

void BigInteger::multiplyUnaliased(const BigInteger& a, const BigInteger& b) {
    // Tested first because the sign rule below knows only nonzero operands: it would call 0 * 0
    // positive.
    if (a.sign_ == zero || b.sign_ == zero) {
        becomeZero();
        return;
    }
    sign_ = a.sign_ == b.sign_ ? positive : negative;
    magnitude_.multiply(a.magnitude_, b.magnitude_);
}

// Floor division without a second division: with |a| - 1 = q0 |b| + r0, differing signs give
// q = -(q0 + 1) and |r| = |b| - r0 - 1.
void BigInteger::divideWithRemainder(const BigInteger& divisor, BigInteger& quotient) {
    if (&quotient == this) {
        throw "BigInteger::divideWithRemainder: Cannot write quotient and remainder into the same "
              "variable";
    }
    if (&divisor == this || &divisor == &quotient) {
        // Both outputs are written while the divisor is still needed. The copy is neither of them,
        // so the call recurses only once.
        const BigInteger divisorCopy(divisor);
        divideWithRemainder(divisorCopy, quotient);
        return;
    }
    // A zero divisor raises no error here: the quotient is zero and the receiver stays as the
    // remainder.
    if (divisor.sign_ == zero || sign_ == zero) {
        quotient.becomeZero();
        return;
    }
    const bool signsDiffer = sign_ != divisor.sign_;
    if (signsDiffer) {
        quotient.sign_ = negative;
        // Cannot underflow, as a nonzero sign means a magnitude of at least 1. For -7 by 3 this
        // leaves 6, which divides into 2 remainder 0; the steps below turn that into quotient -3
        // and remainder 2.
        --magnitude_;
    } else {
        quotient.sign_ = positive;
    }
    magnitude_.divideWithRemainder(divisor.magnitude_, quotient.magnitude_);
    if (signsDiffer) {
        ++quotient.magnitude_;
        magnitude_.subtract(divisor.magnitude_, magnitude_);
        // Since r0 is less than |b|, the difference is at least 1 before this decrement.
        --magnitude_;
    }
    sign_ = magnitude_.isZero() ? zero : divisor.sign_;
    // Reached with zero only when the signs agree and |a| < |b|; otherwise the increment above has
    // made it at least 1.
    if (quotient.magnitude_.isZero()) {
        quotient.sign_ = zero;
    }
}

// Steps a negative value towards zero for operator++; -1 becomes zero and must lose its sign.
void BigInteger::decrementNegative() {
    --magnitude_;
    if (magnitude_.isZero()) {
        sign_ = zero;
    }
}

bool BigInteger::operator==(const BigInteger& x) const noexcept {
    return sign_ == x.sign_ && magnitude_ == x.magnitude_;
}

BigInteger BigInteger::operator*(const BigInteger& x) const {
    BigInteger product;
    product.multiply(*this, x);
    return product;
}

BigInteger BigInteger::operator-(const BigInteger& x) const {
    BigInteger difference;
    difference.subtract(*this, x);
    return difference;
}

BigInteger BigInteger::operator/(const BigInteger& x) const {
    // Checked here because divideWithRemainder would quietly return a zero quotient. The throw is
    // a string literal, so it is caught as const char*.
    if (x.sign_ == zero) {
        throw "BigInteger::operator /: division by zero";
    }
    BigInteger quotient;
    BigInteger remainder;
    // The division overwrites its dividend, so it runs on a copy; this also keeps x intact when x
    // is *this.
    remainder = *this;
    remainder.divideWithRemainder(x, quotient);
    return quotient;
}

void BigInteger::throwInternalError() {
    throw "BigInteger internal error";
}

} // namespace bignum
