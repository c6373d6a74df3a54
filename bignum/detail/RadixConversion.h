#pragma once

// Conversion of a block array to digits in a base, most significant digit first, shared by
// BigUnsignedInABase and the stream output.
//
// Dividing the whole value by the base once per digit is quadratic with a long chain of
// dependent divisions (with a bit-serial division, the decimal text of 3249! takes seconds).
// Instead the value is split recursively by powers c^(2^k) of the largest power c of the base
// that fits a 64-bit limb, computed once per conversion; each split is a long division, by
// Knuth's algorithm for short powers, recursively for longer ones and through the power's
// reciprocal (computed once, at its first use) for the longest, so that the cost follows that
// of multiplication. Pieces of a few limbs are finished by short division by c. The digits come out most significant first, so a caller can
// stream them without holding a digit array or string. Every digit and the digit count are
// those of the repeated division by the base.

#include "bignum/BigUnsigned.h"
#include "bignum/Cancellation.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace bignum::detail {

using Digit = std::uint16_t;
using Base = std::uint16_t;

// Receives the digits in runs, most significant first.
class DigitSink {
public:
    virtual void put(const Digit* digits, std::size_t count) = 0;

protected:
    ~DigitSink() = default;
};

// Writes the digits of the value x[0..length-1] (normalised) in base 2..65535 into the sink,
// without leading zeros; nothing at all for zero. Working memory: one working copy, the powers
// and the reciprocals of the long ones, and the divisions' scratch, whose products are whole;
// measured peaks 3.1 to 6.4 times the value's own blocks (6.4 at the size of 1,000,000!).
// With `cancel`, the flag is read between the pieces and inside the long products; once it is
// set the conversion throws Cancelled (LimbArithmetic.h), part of the digits already delivered.
void convertToBase(const Block* x, BigUnsigned::Index length, Base base, DigitSink& sink,
                   Cancellation cancel = {});

// The symbol of a digit below 36: 0-9, then upper-case A-Z.
inline char digitSymbol(Digit d) noexcept {
    return static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10));
}

// Collects the digits' symbols in a string; reserve the text's length beforehand to keep the
// string from growing by copies while the conversion's working memory is in use.
class StringDigitSink final : public DigitSink {
public:
    void put(const Digit* digits, std::size_t count) override {
        const std::size_t at = text.size();
        text.resize(at + count);
        for (std::size_t i = 0; i < count; ++i) {
            text[at + i] = digitSymbol(digits[i]);
        }
    }
    std::string text;
};

} // namespace bignum::detail
