#pragma once

// The arithmetic kernel: loops over arrays of 64-bit limbs, least significant limb first. The
// number classes keep their 32-bit blocks and convert at the boundary of a large operation
// (blocksToLimbs, limbsToBlocks: linear, cheap next to any product or quotient).
//
// Unless a function says otherwise, lengths are limb counts, arrays do not overlap, and nothing
// allocates. The functions that may allocate scratch space say so; they throw std::bad_alloc.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace bignum::detail {

using Limb = std::uint64_t;
inline constexpr unsigned limbBits = 64;

// Number of leading zero bits of a non-zero limb.
inline unsigned leadingZeros(Limb x) noexcept {
    return static_cast<unsigned>(std::countl_zero(x));
}

// --- Conversion at the boundary of the number classes ---------------------------------------

// Limbs needed for n 32-bit blocks.
inline constexpr std::size_t limbsForBlocks(std::size_t blocks) noexcept {
    return (blocks + 1) / 2;
}
// out[0..limbsForBlocks(n)-1] := the n blocks of `in`; an odd top half-limb is zero.
void blocksToLimbs(Limb* out, const std::uint32_t* in, std::size_t blocks) noexcept;
// out[0..blocks-1] := the low `blocks` blocks of `in` (limbsForBlocks(blocks) limbs).
void limbsToBlocks(std::uint32_t* out, const Limb* in, std::size_t blocks) noexcept;

// --- Sums, differences, comparison ----------------------------------------------------------

// r[0..na-1] := a + b for na >= nb; returns the carry out of the top (0 or 1). r may be a or b
// (the same pointer, not a shifted overlap).
Limb addLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) noexcept;
// r[0..na-1] := a - b modulo 2^(64 na) for na >= nb; returns the borrow (0 or 1). r may be a or b.
Limb subtractLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) noexcept;
// r[0..nr-1] += b[0..nb-1] for nr >= nb; returns the carry.
Limb addLimbsInPlace(Limb* r, std::size_t nr, const Limb* b, std::size_t nb) noexcept;
// r[0..nr-1] -= b[0..nb-1] for nr >= nb; returns the borrow.
Limb subtractLimbsInPlace(Limb* r, std::size_t nr, const Limb* b, std::size_t nb) noexcept;
// r[0..n-1] += v; returns the carry. Stops at the first limb that does not wrap.
Limb incrementLimbs(Limb* r, std::size_t n, Limb v) noexcept;
// r[0..n-1] -= v; returns the borrow. Stops at the first limb that does not wrap.
Limb decrementLimbs(Limb* r, std::size_t n, Limb v) noexcept;
// -1, 0 or +1 as a[0..n-1] is below, equal to or above b[0..n-1].
int compareLimbs(const Limb* a, const Limb* b, std::size_t n) noexcept;
// n without the leading zero limbs of a[0..n-1].
std::size_t significantLimbs(const Limb* a, std::size_t n) noexcept;

// --- Products ---------------------------------------------------------------------------------

// r[0..n-1] := a * m; returns the high limb. r may equal a.
Limb multiplyLimbsByLimb(Limb* r, const Limb* a, std::size_t n, Limb m) noexcept;
// r[0..n-1] += a * m; returns the limb carried out of the top.
Limb addMultiplyLimbsByLimb(Limb* r, const Limb* a, std::size_t n, Limb m) noexcept;

// Long computations that take a cancel flag (a null pointer: none) read it between their
// pieces and, once it is set, unwind by throwing Cancelled; their scratch is released on the way.
struct Cancelled {};
inline void stopIfCancelled(const std::atomic<bool>* cancel) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        throw Cancelled{};
    }
}

// r[0..na+nb-1] := a * b for na, nb > 0. r must not overlap a or b; a and b may be the same
// array (a square is then formed). Chooses schoolbook, Karatsuba, Toom-3 or a number-theoretic
// transform by size, and splits unbalanced operands into pieces of the shorter one's size.
// Allocates its scratch space once per call (std::bad_alloc on failure). A transform reads
// `cancel` between its passes.
void multiplyLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                   const std::atomic<bool>* cancel = nullptr);
// r[0..2n-1] := a * a for n > 0; r must not overlap a. Allocates like multiplyLimbs.
void squareLimbs(Limb* r, const Limb* a, std::size_t n, const std::atomic<bool>* cancel = nullptr);

// r[0..na+nb-1] := a * b like multiplyLimbs, as a sum of products of at most `piece` by `piece`
// limbs, so that the working space follows the piece and not the whole product. `temp` has
// 2 * piece limbs (none are used when neither operand is longer than `piece`). `cancel` is also
// read before each piece.
void multiplyLimbsInPieces(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                           std::size_t piece, Limb* temp,
                           const std::atomic<bool>* cancel = nullptr);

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
