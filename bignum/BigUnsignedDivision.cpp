#include "bignum/BigUnsigned.h"

#include "bignum/detail/BlockArithmetic.h"

#include <algorithm>
#include <memory>

namespace bignum {

// Long division a word at a time: short division for a one-block divisor, Knuth's algorithm D
// otherwise. Both give the quotient and remainder of a bit-serial restoring division and keep its
// storage effects: the dividend grows to L + 1 blocks (ensureCapacityPreserving), the quotient
// gets ensureCapacity(L - len(D) + 1). The only scratch is a normalised copy of the divisor.

void BigUnsigned::divideWithRemainder(const BigUnsigned& divisor, BigUnsigned& quotient) {
    // The same-object test comes before every other, even when the divisor is that object too.
    if (&quotient == this) {
        throw "BigUnsigned::divideWithRemainder: Cannot write quotient and remainder into the same "
              "variable";
    }
    if (&divisor == this || &divisor == &quotient) {
        // The divisor would change under our feet.
        const BigUnsigned divisorCopy(divisor);
        divideWithRemainder(divisorCopy, quotient);
        return;
    }
    if (divisor.length_ == 0) {
        quotient.length_ = 0;
        return;
    }
    const Index dividendLength = length_;
    if (dividendLength < divisor.length_) {
        quotient.length_ = 0;
        return;
    }
    ensureCapacityPreserving(dividendLength + 1);
    if (divisor.length_ == 1) {
        divideByOneBlock(divisor.blocks_[0], quotient);
    } else {
        divideByManyBlocks(divisor, quotient);
    }
}

void BigUnsigned::divideByOneBlock(Block divisor, BigUnsigned& quotient) {
    const Index dividendLength = length_;
    quotient.ensureCapacity(dividendLength);
    quotient.length_ = dividendLength;
    const Block remainder =
        detail::divideByBlock(quotient.blocks_, blocks_, dividendLength, divisor);
    blocks_[0] = remainder;
    length_ = remainder != 0 ? 1 : 0;
    if (quotient.blocks_[dividendLength - 1] == 0) {
        --quotient.length_;
    }
}

void BigUnsigned::divideByManyBlocks(const BigUnsigned& divisor, BigUnsigned& quotient) {
    const Index dividendLength = length_;
    const Index n = divisor.length_;
    const unsigned shift = detail::normalisingShift(divisor.blocks_[n - 1]);

    // D1: normalise. The divisor is copied shifted (unless it already has its top bit set); the
    // dividend is shifted in place into the extra block that the caller made room for.
    std::unique_ptr<Block[]> shiftedDivisor;
    const Block* v = divisor.blocks_;
    if (shift != 0) {
        shiftedDivisor.reset(detail::allocateBlocks(n));
        detail::shiftLeft(shiftedDivisor.get(), divisor.blocks_, n, shift);
        v = shiftedDivisor.get();
    }
    const Index quotientLength = dividendLength - n + 1;
    quotient.ensureCapacity(quotientLength);

    // Nothing below can fail: the receiver's value only changes from here on.
    blocks_[dividendLength] = detail::shiftLeft(blocks_, blocks_, dividendLength, shift);
    detail::divideNormalised(blocks_, dividendLength + 1, v, n);

    quotient.length_ = quotientLength;
    std::copy_n(blocks_ + n, quotientLength, quotient.blocks_);
    if (quotient.blocks_[quotientLength - 1] == 0) {
        --quotient.length_;
    }
    // D8: unnormalise the remainder.
    detail::shiftRight(blocks_, blocks_, n, shift);
    length_ = n;
    trimLeadingZeros();
}

} // namespace bignum
