#pragma once

// 64-bit limb loops for the radix conversion, least significant limb first. The conversion's
// cost is its long divisions; with 64-bit quotient digits they need half the products of
// 32-bit ones. The number classes keep their 32-bit blocks.

#include <cstddef>
#include <cstdint>

namespace bignum::detail {

using Limb = std::uint64_t;

// Division of two-limb numbers by one normalised limb d (top bit set) through a precomputed
// reciprocal, so that no hardware division runs per limb.
class LimbDivisor {
public:
    explicit LimbDivisor(Limb d) noexcept;
    Limb divisor() const noexcept { return d_; }
    // (high:low) / d with high < d; returns the quotient, stores the remainder.
    Limb divide(Limb high, Limb low, Limb& remainder) const noexcept;

private:
    Limb d_;
    Limb reciprocal_;
};

// r[0..na+nb-1] := a * b, schoolbook. r must not overlap a or b; na, nb > 0.
void multiplyLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) noexcept;

// r[0..n-1] := a shifted left by s (0 <= s < 64); returns the bits shifted out. r may equal a.
Limb shiftLimbsLeft(Limb* r, const Limb* a, std::size_t n, unsigned s) noexcept;

// r[0..n-1] := a shifted right by s (0 <= s < 64). r may equal a.
void shiftLimbsRight(Limb* r, const Limb* a, std::size_t n, unsigned s) noexcept;

// Number of leading zero bits of a non-zero limb.
unsigned leadingZeros(Limb x) noexcept;

// q[0..n-1] := u / d, returns u mod d, for d = divisor.divisor() >> shift, where `divisor`
// holds d shifted left by `shift` until normalised. q may equal u.
Limb divideLimbsByLimb(Limb* q, const Limb* u, std::size_t n, const LimbDivisor& divisor,
                       unsigned shift) noexcept;

// Knuth's algorithm D on limbs, in place, like divideNormalised on blocks: u has ulen limbs, v
// has n >= 2 limbs with its top bit set, u's top n limbs are below v, and vTop is the divisor
// for v[n-1]. Afterwards u[0..n-1] is the remainder and u[n..ulen-1] the quotient. Returns how
// often the add-back step (D6) ran.
unsigned divideLimbsNormalised(Limb* u, std::size_t ulen, const Limb* v, std::size_t n,
                               const LimbDivisor& vTop) noexcept;

} // namespace bignum::detail
