#pragma once

#include "bignum/BigUnsigned.h"

#include <cstdint>
#include <string>

namespace bignum {

using Digit = std::uint16_t;
using Base = std::uint16_t;

// The digits of a BigUnsigned in a base of at least 2, least significant first. After
// construction every digit is below the base and the top digit is not 0; zero has no digits.
class BigUnsignedInABase {
public:
    using Digit = bignum::Digit;
    using Base = bignum::Base;
    using Index = BigUnsigned::Index;

    // The digit array is allocated once, from an estimate that is never below the digit count.
    BigUnsignedInABase(const BigUnsigned& x, Base base);
    BigUnsignedInABase(const BigUnsignedInABase&) = delete;
    BigUnsignedInABase& operator=(const BigUnsignedInABase&) = delete;
    ~BigUnsignedInABase();

    Index capacity() const noexcept { return capacity_; }
    Index length() const noexcept { return length_; }
    Digit digit(Index i) const noexcept { return i < length_ ? digits_[i] : 0; }
    Base base() const noexcept { return base_; }

    // Symbols 0-9, A-Z, most significant first; "0" for zero. Bases over 36 are refused.
    explicit operator std::string() const;

private:
    Index capacity_ = 0;
    Index length_ = 0;
    Digit* digits_ = nullptr;
    Base base_ = 0;
};

} // namespace bignum
