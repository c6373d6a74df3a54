#include "bignum/BigUnsignedInABase.h"

#include "bignum/detail/RadixConversion.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace bignum {

namespace {

// Bit length of the base, less one: the whole part of its base-2 logarithm.
unsigned floorLog2(BigUnsignedInABase::Base base) {
    unsigned m = 0;
    while (base > 1) {
        base >>= 1;
        ++m;
    }
    return m;
}

// Fills the digit array most significant first; the constructor reverses it afterwards.
class DigitArraySink final : public detail::DigitSink {
public:
    DigitArraySink(Digit* digits, BigUnsignedInABase::Index capacity)
        : digits_(digits), capacity_(capacity) {}
    void put(const Digit* digits, std::size_t count) override {
        // x < 2^bits <= base^(bits / m), so the estimate never falls below the digit count.
        assert(count <= capacity_ - used_);
        std::copy_n(digits, count, digits_ + used_);
        used_ += static_cast<BigUnsignedInABase::Index>(count);
    }
    BigUnsignedInABase::Index used() const { return used_; }

private:
    Digit* digits_;
    BigUnsignedInABase::Index capacity_;
    BigUnsignedInABase::Index used_ = 0;
};

} // namespace

BigUnsignedInABase::BigUnsignedInABase(const BigUnsigned& x, Base base) {
    if (base < 2) {
        throw "BigUnsignedInABase(BigUnsigned, Base): The base must be at least 2";
    }
    base_ = base;
    // In 64 bits: 32 * length overflows 32 bits from 2^27 blocks on.
    const std::uint64_t bits = std::uint64_t{32} * x.length();
    const unsigned m = floorLog2(base);
    const std::uint64_t estimate = (bits + m - 1) / m;
    // Like block arrays, a digit array whose byte count does not fit in 32 bits is refused.
    if (estimate >= (std::uint64_t{1} << 31)) {
        throw std::bad_alloc();
    }
    if (estimate == 0) {
        return;
    }
    digits_ = new Digit[estimate];
    capacity_ = static_cast<Index>(estimate);
    length_ = capacity_;
    try {
        DigitArraySink sink(digits_, capacity_);
        detail::convertToBase(x.blocks(), x.length(), base, sink);
        length_ = sink.used();
    } catch (...) {
        delete[] digits_;
        throw;
    }
    std::reverse(digits_, digits_ + length_);
}

BigUnsignedInABase::~BigUnsignedInABase() {
    delete[] digits_;
}

BigUnsignedInABase::operator std::string() const {
    if (base_ > 36) {
        throw "BigUnsignedInABase ==> std::string: The default string conversion routines use the "
              "symbol set 0-9, A-Z and therefore support only up to base 36.  You tried a "
              "conversion with a base over 36; write your own string conversion routine.";
    }
    if (length_ == 0) {
        return "0";
    }
    std::string text(length_, '0');
    for (Index i = 0; i < length_; ++i) {
        text[i] = detail::digitSymbol(digits_[length_ - 1 - i]);
    }
    return text;
}

} // namespace bignum
