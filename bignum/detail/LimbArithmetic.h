#pragma once

// The arithmetic kernel: loops over arrays of 64-bit limbs, least significant limb first. The
// number classes keep their 32-bit blocks and convert at the boundary of a large operation
// (blocksToLimbs, limbsToBlocks: linear, cheap next to any product or quotient). What of it the
// layers above may use (the limb type, the conversion, the products, the cancel flag) is declared
// in bignum/LimbKernel.h; this header adds the rest.
//
// Unless a function says otherwise, lengths are limb counts, arrays do not overlap, and nothing
// allocates. The functions that may allocate scratch space say so; they throw std::bad_alloc.

#include "bignum/LimbKernel.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace bignum::detail {

inline constexpr unsigned limbBits = 64;

// Number of leading zero bits of a non-zero limb.
inline unsigned leadingZeros(Limb x) noexcept {
    return static_cast<unsigned>(std::countl_zero(x));
}

// --- Sums, differences, comparison (addLimbsInPlace and significantLimbs: LimbKernel.h) ----

// r[0..na-1] := a + b for na >= nb; returns the carry out of the top (0 or 1). r may be a or b
// (the same pointer, not a shifted overlap).
Limb addLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) noexcept;
// r[0..na-1] := a - b modulo 2^(64 na) for na >= nb; returns the borrow (0 or 1). r may be a or b.
Limb subtractLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) noexcept;
// r[0..nr-1] -= b[0..nb-1] for nr >= nb; returns the borrow.
Limb subtractLimbsInPlace(Limb* r, std::size_t nr, const Limb* b, std::size_t nb) noexcept;
// r[0..n-1] += v; returns the carry. Stops at the first limb that does not wrap.
Limb incrementLimbs(Limb* r, std::size_t n, Limb v) noexcept;
// r[0..n-1] -= v; returns the borrow. Stops at the first limb that does not wrap.
Limb decrementLimbs(Limb* r, std::size_t n, Limb v) noexcept;
// -1, 0 or +1 as a[0..n-1] is below, equal to or above b[0..n-1].
int compareLimbs(const Limb* a, const Limb* b, std::size_t n) noexcept;

// --- Products ---------------------------------------------------------------------------------

// multiplyLimbsByLimb, multiplyLimbs, squareLimbs and multiplyLimbsInPieces: LimbKernel.h.

// r[0..n-1] += a * m; returns the limb carried out of the top.
Limb addMultiplyLimbsByLimb(Limb* r, const Limb* a, std::size_t n, Limb m) noexcept;

// --- Shifts -----------------------------------------------------------------------------------

// r[0..n-1] := a shifted left by s (0 <= s < 64); returns the bits shifted out. r may equal a.
Limb shiftLimbsLeft(Limb* r, const Limb* a, std::size_t n, unsigned s) noexcept;
// r[0..n-1] := a shifted right by s (0 <= s < 64). r may equal a.
void shiftLimbsRight(Limb* r, const Limb* a, std::size_t n, unsigned s) noexcept;

// --- Division ---------------------------------------------------------------------------------

// Division of two-limb numbers by one normalised limb d (top bit set) through a precomputed
// reciprocal, so that no hardware division runs per limb.
class LimbDivisor {
public:
    explicit LimbDivisor(Limb d) noexcept;
    // (high:low) / d with high < d; returns the quotient, stores the remainder.
    Limb divide(Limb high, Limb low, Limb& remainder) const noexcept;
    // floor((2^128 - 1) / d) - 2^64, the start of the two-limb divisor's reciprocal.
    Limb reciprocal() const noexcept { return reciprocal_; }

private:
    Limb d_;
    Limb reciprocal_;
};

// q[0..n-1] := u / d, returns u mod d, where `divisor` was built from d << shift (shift =
// leadingZeros(d)). q may equal u.
Limb divideLimbsByLimb(Limb* q, const Limb* u, std::size_t n, const LimbDivisor& divisor,
                       unsigned shift) noexcept;

// Knuth's algorithm D in place: u has ulen limbs, v has n >= 2 limbs with its top bit set, u's
// top n limbs are below v, and vTop is the divisor for v[n-1]. Afterwards u[0..n-1] is the
// remainder and u[n..ulen-1] the quotient. Returns how often the add-back step (D6) ran.
unsigned divideLimbsNormalised(Limb* u, std::size_t ulen, const Limb* v, std::size_t n,
                               const LimbDivisor& vTop) noexcept;

} // namespace bignum::detail
