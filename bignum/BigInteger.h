#pragma once

#include "bignum/BigUnsigned.h"

#include <cstdint>
#include <type_traits>

namespace bignum {

// A signed integer of any size: a sign and a BigUnsigned magnitude. The sign is `zero` exactly
// when the magnitude is empty. Division is floor division: the remainder takes the divisor's sign.
//
// Aliasing: add, subtract and multiply accept the receiver as either or both operands (they then
// compute into a temporary). divideWithRemainder accepts the divisor being the receiver or the
// quotient, never the quotient being the receiver.
class BigInteger {
public:
    enum Sign : std::int32_t { negative = -1, zero = 0, positive = 1 };

    BigInteger() noexcept = default;
    // Zero, its magnitude's blocks in the caller's storage (see BigUnsigned::FixedStorage).
    explicit BigInteger(BigUnsigned::FixedStorage storage) noexcept : magnitude_(storage) {}
    // From any integer type, negative values included (one overload, so that BigInteger(5) is
    // not ambiguous).
    // enable_if rather than a requires-clause: the Qt meta-object compiler reads this header
    // too and does not parse C++20 constraints.
    template <
        class Integer,
        std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, int> = 0>
    BigInteger(Integer value) : magnitude_(magnitudeOf(value)) {
        sign_ = value < 0 ? negative : magnitude_.isZero() ? zero : positive;
    }
    // Stored as given: the invariant (sign zero exactly for the zero magnitude) is the caller's,
    // checked only by an assertion.
    BigInteger(const BigUnsigned& magnitude, Sign sign);
    BigInteger(const BigInteger& other) = default;
    // Leaves the source as zero, so it still keeps the invariant.
    BigInteger(BigInteger&& other) noexcept;
    BigInteger& operator=(const BigInteger& other);
    ~BigInteger() = default;

    Sign sign() const noexcept { return sign_; }
    const BigUnsigned& magnitude() const noexcept { return magnitude_; }

    void add(const BigInteger& a, const BigInteger& b);
    void subtract(const BigInteger& a, const BigInteger& b);
    void multiply(const BigInteger& a, const BigInteger& b);
    // The receiver is the dividend and becomes the remainder.
    void divideWithRemainder(const BigInteger& divisor, BigInteger& quotient);

    void operator++();
    // BigUnsigned::LowBlockWindow on the magnitude; the receiver must be positive and below end.
    BigUnsigned::LowBlockWindow lowBlockWindowBelow(const BigInteger& end) noexcept {
        return magnitude_.lowBlockWindowBelow(end.magnitude_);
    }
    int compare(const BigInteger& x) const;
    bool operator<(const BigInteger& x) const;
    bool operator==(const BigInteger& x) const noexcept;

    BigInteger operator*(const BigInteger& x) const;
    BigInteger operator-(const BigInteger& x) const;
    BigInteger operator/(const BigInteger& x) const;

private:
    template <class Integer> static std::make_unsigned_t<Integer> magnitudeOf(Integer value) {
        using Unsigned = std::make_unsigned_t<Integer>;
        // Negated as unsigned (and cast back after the promotion of short types), so that the
        // most negative value has its magnitude too.
        const Unsigned bits = static_cast<Unsigned>(value);
        return value < 0 ? static_cast<Unsigned>(Unsigned{0} - bits) : bits;
    }
    using Unaliased = void (BigInteger::*)(const BigInteger& a, const BigInteger& b);
    void intoReceiver(const BigInteger& a, const BigInteger& b, Unaliased operation);
    void setMagnitudeDifference(const BigInteger& a, const BigInteger& b, Sign whenALarger,
                                Sign whenBLarger);
    void addUnaliased(const BigInteger& a, const BigInteger& b);
    void subtractUnaliased(const BigInteger& a, const BigInteger& b);
    void multiplyUnaliased(const BigInteger& a, const BigInteger& b);
    void becomeZero();
    void decrementNegative();
    [[noreturn]] static void throwInternalError();

    Sign sign_ = zero;
    BigUnsigned magnitude_;
};

// The permutation workers' timed loop is `++counter; counter < last` on non-negative values, so
// both stay inline; only a negative counter leaves the line.
inline void BigInteger::operator++() {
    const Sign sign = sign_; // read before the block store, which may alias it
    if (sign == negative) [[unlikely]] {
        decrementNegative();
        return;
    }
    ++magnitude_;
    if (sign != positive) [[unlikely]] {
        sign_ = positive; // only zero changes sign; the counter's steps store nothing more
    }
}

inline int BigInteger::compare(const BigInteger& x) const {
    if (sign_ != x.sign_) {
        return sign_ < x.sign_ ? -1 : 1;
    }
    switch (sign_) {
    case zero:
        return 0;
    case positive:
        return magnitude_.compare(x.magnitude_);
    case negative:
        return -magnitude_.compare(x.magnitude_);
    }
    throwInternalError();
}

// The workers' range test compares two positive one-block numbers in the common case.
inline bool BigInteger::operator<(const BigInteger& x) const {
    // Plain & rather than &&: one branch instead of four on the hot path.
    const Sign sign = sign_, otherSign = x.sign_;
    const BigUnsigned::Index length = magnitude_.length(), otherLength = x.magnitude_.length();
    if ((sign == positive) & (otherSign == positive) & (length == 1) & (otherLength == 1)) {
        return magnitude_.blocks()[0] < x.magnitude_.blocks()[0];
    }
    return compare(x) == -1;
}

} // namespace bignum
