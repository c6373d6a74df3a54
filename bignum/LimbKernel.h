#pragma once

// What of the limb kernel the layers above the number classes may use: products of limb arrays
// that a cancellation can abandon, the conversion from and to the classes' 32-bit blocks, and the
// figures that tell where the kernel switches to its transform, for callers that cut a product into
// pieces (the engine's factorial). The rest of the kernel is under bignum/detail, private to
// bignum; its headers include this one.
//
// Unless a function says otherwise, lengths are limb counts, arrays do not overlap, and nothing
// allocates. The functions that may allocate scratch space say so; they throw std::bad_alloc.

#include "bignum/Cancellation.h"

#include <cstddef>
#include <cstdint>

namespace bignum::detail {

// 64-bit limbs, least significant limb first.
using Limb = std::uint64_t;

// --- Conversion at the boundary of the number classes ---------------------------------------

// Limbs needed for n 32-bit blocks.
inline constexpr std::size_t limbsForBlocks(std::size_t blocks) noexcept {
    return (blocks + 1) / 2;
}
// out[0..limbsForBlocks(n)-1] := the n blocks of `in`; an odd top half-limb is zero.
void blocksToLimbs(Limb* out, const std::uint32_t* in, std::size_t blocks) noexcept;
// out[0..blocks-1] := the low `blocks` blocks of `in` (limbsForBlocks(blocks) limbs).
void limbsToBlocks(std::uint32_t* out, const Limb* in, std::size_t blocks) noexcept;

// --- Sums ---------------------------------------------------------------------------------------

// r[0..nr-1] += b[0..nb-1] for nr >= nb; returns the carry.
Limb addLimbsInPlace(Limb* r, std::size_t nr, const Limb* b, std::size_t nb) noexcept;
// n without the leading zero limbs of a[0..n-1].
std::size_t significantLimbs(const Limb* a, std::size_t n) noexcept;

// --- Products ---------------------------------------------------------------------------------

// r[0..n-1] := a * m; returns the high limb. r may equal a.
Limb multiplyLimbsByLimb(Limb* r, const Limb* a, std::size_t n, Limb m) noexcept;

// Long computations that take a cancellation read it between their pieces and, once it asks
// them to stop, unwind by throwing Cancelled; their scratch is released on the way.
struct Cancelled {};
inline void stopIfCancelled(const Cancellation& cancel) {
    if (cancel.requested()) {
        throw Cancelled{};
    }
}

// r[0..na+nb-1] := a * b for na, nb > 0. r must not overlap a or b; a and b may be the same
// array (a square is then formed). Chooses schoolbook, Karatsuba, Toom-3 or a number-theoretic
// transform by size, and splits unbalanced operands into pieces of the shorter one's size.
// Allocates its scratch space once per call (std::bad_alloc on failure). A transform reads
// `cancel` between its passes.
void multiplyLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                   Cancellation cancel = {});
// r[0..2n-1] := a * a for n > 0; r must not overlap a. Allocates like multiplyLimbs.
void squareLimbs(Limb* r, const Limb* a, std::size_t n, Cancellation cancel = {});

// r[0..na+nb-1] := a * b like multiplyLimbs, as a sum of products of at most `piece` by `piece`
// limbs, so that the working space follows the piece and not the whole product. `temp` has
// 2 * piece limbs (none are used when neither operand is longer than `piece`). `cancel` is also
// read before each piece.
void multiplyLimbsInPieces(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                           std::size_t piece, Limb* temp, Cancellation cancel = {});

// --- The transform's sizes --------------------------------------------------------------------

// Toom-3 below, the three-prime transform from here (in limbs of the shorter operand; the other
// crossovers are in detail/MultiplicationThresholds.h, measured the same way). The transform's
// cost steps with its length (2^k or 3 2^k), so the two trade places over a range. With the
// transform's levels in pairs, its radix-3 level last and one product a pointwise product: from
// 500 instead of 700, 500 limbs 2.04-2.07 against 2.18-2.22, 600 1.95-1.99 against 2.01-2.05,
// 700-1,300 alike; from 350, 400 and 450 lost (2.60, 2.23 against 2.02, 2.07), and 350 won by
// 2 %. Earlier, from 1,500 instead of 1,000 it lost at 1,000-1,400 (2.08-2.46 against 1.55-2.18).
inline constexpr std::size_t transformThreshold = 500;

// The transform length (a count of coefficients, 2^k or 3 2^k) that the transform uses for na by
// nb limbs: its time and its working space (about 4 limbs per unit) follow this length, which
// grows in steps, so callers that cut a product into pieces compare lengths.
std::size_t transformLength(std::size_t na, std::size_t nb) noexcept;

} // namespace bignum::detail
