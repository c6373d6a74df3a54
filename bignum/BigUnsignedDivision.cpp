#include "bignum/BigUnsigned.h"

#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/ReciprocalDivision.h"

#include <algorithm>
#include <memory>

namespace bignum {

// Long division on 64-bit limbs: short division for a one-limb divisor, Knuth's algorithm D, the
// recursive or the reciprocal division (detail::divideLimbsLong) otherwise. Both give the quotient and
// remainder of a bit-serial restoring division and keep its storage effects: the dividend grows
// to L + 1 blocks (ensureCapacityPreserving), the quotient gets ensureCapacity(L - len(D) + 1).
// The scratch is one limb array holding the dividend and the divisor, and for long divisors with
// long quotients the division's own (divideLimbsLong), requested before the receiver or the
// quotient changes.

namespace {

using detail::Limb;

// The limb copies of the dividend (one limb more, for the normalising shift) and the divisor:
// on the stack for small numbers, otherwise one heap array per division.
class LimbScratch {
public:
    explicit LimbScratch(std::size_t limbs) {
        if (limbs > sizeof small_ / sizeof small_[0]) {
            large_.reset(new Limb[limbs]);
        }
    }
    Limb* get() noexcept { return large_ ? large_.get() : small_; }

private:
    Limb small_[32];
    std::unique_ptr<Limb[]> large_;
};

} // namespace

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
    const std::size_t limbs = detail::limbsForBlocks(dividendLength);
    LimbScratch scratch(limbs);
    Limb* const u = scratch.get();
    detail::blocksToLimbs(u, blocks_, dividendLength);
    quotient.ensureCapacity(dividendLength);

    // Nothing below can fail: the receiver's value only changes from here on.
    const unsigned shift = detail::leadingZeros(divisor);
    const Limb remainder =
        detail::divideLimbsByLimb(u, u, limbs, detail::LimbDivisor(Limb{divisor} << shift), shift);
    detail::limbsToBlocks(quotient.blocks_, u, dividendLength);
    quotient.length_ = dividendLength;
    if (quotient.blocks_[dividendLength - 1] == 0) {
        --quotient.length_;
    }
    blocks_[0] = static_cast<Block>(remainder);
    length_ = remainder != 0 ? 1 : 0;
}

void BigUnsigned::divideByManyBlocks(const BigUnsigned& divisor, BigUnsigned& quotient) {
    const Index dividendLength = length_;
    const Index divisorLength = divisor.length_;
    const Index quotientLength = dividendLength - divisorLength + 1;
    const std::size_t ul = detail::limbsForBlocks(dividendLength);
    const std::size_t n = detail::limbsForBlocks(divisorLength);
    LimbScratch scratch(ul + 1 + n);
    Limb* const u = scratch.get();
    Limb* const v = u + ul + 1;
    detail::blocksToLimbs(u, blocks_, dividendLength);
    detail::blocksToLimbs(v, divisor.blocks_, divisorLength);

    // The division works on the copies, and its own allocations (the recursive division's and
    // the reciprocal's scratch) may fail: the receiver and the quotient change only after it.
    const Limb* q = u + n;
    Limb remainderLimb;
    const Limb* remainder = u;
    const unsigned shift = detail::leadingZeros(v[n - 1]);
    if (n == 1) {
        // Two blocks that fit one limb: short division, the quotient in place.
        remainderLimb =
            detail::divideLimbsByLimb(u, u, ul, detail::LimbDivisor(v[0] << shift), shift);
        q = u;
        remainder = &remainderLimb;
    } else {
        // D1: normalise, the dividend into its extra top limb. The top n limbs of the shifted
        // dividend are then below the shifted divisor, as the division requires.
        detail::shiftLimbsLeft(v, v, n, shift);
        u[ul] = detail::shiftLimbsLeft(u, u, ul, shift);
        detail::divideLimbsLong(u, ul + 1, v, n);
        // D8: unnormalise the remainder.
        detail::shiftLimbsRight(u, u, n, shift);
    }
    // The last request that may fail; a replaced array loses the quotient's old value, which is
    // overwritten next.
    quotient.ensureCapacity(quotientLength);
    detail::limbsToBlocks(quotient.blocks_, q, quotientLength);
    quotient.length_ = quotientLength;
    if (quotient.blocks_[quotientLength - 1] == 0) {
        --quotient.length_;
    }
    detail::limbsToBlocks(blocks_, remainder, divisorLength);
    length_ = divisorLength;
    trimLeadingZeros();
}

} // namespace bignum
