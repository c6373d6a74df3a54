#pragma once

// Loops over raw block arrays, least significant block first, shared by the number classes and
// the radix conversion. They work a word at a time with 64-bit (or 128-bit) intermediates; the
// number classes keep the storage rules, these functions only compute.

#include "bignum/BigUnsigned.h"
#include "bignum/detail/BlockStorage.h"

#include <cstddef>
#include <cstdint>

namespace bignum::detail {

// r[0..n-1] := a[0..n-1] * m; returns the block that carries out of the top. r may equal a.
Block multiplyByBlock(Block* r, const Block* a, Index n, Block m) noexcept;

// r[0..na+nb-1] := a * b, schoolbook. r must not overlap a or b; na, nb > 0.
void multiplyBlocks(Block* r, const Block* a, Index na, const Block* b, Index nb) noexcept;

// q[0..n-1] := u / d, returns u mod d (d > 0). q may equal u.
Block divideByBlock(Block* q, const Block* u, Index n, Block d) noexcept;

// r[0..n-1] := a shifted left by s (0 <= s < 32); returns the bits shifted out. r may equal a.
Block shiftLeft(Block* r, const Block* a, Index n, unsigned s) noexcept;

// r[0..n-1] := a shifted right by s (0 <= s < 32). r may equal a.
void shiftRight(Block* r, const Block* a, Index n, unsigned s) noexcept;

// Shift that moves the top bit of a non-zero block to bit 31.
unsigned normalisingShift(Block top) noexcept;

// Knuth's long division (algorithm D) in place. u has ulen blocks, v has n >= 2 blocks with the
// top bit of v[n-1] set, and u's top n blocks are below v. Afterwards u[0..n-1] is the remainder
// and u[n..ulen-1] the ulen-n quotient blocks. Returns how often the rare add-back step (D6) ran,
// so that tests can prove they reach it.
unsigned divideNormalised(Block* u, Index ulen, const Block* v, Index n) noexcept;

} // namespace bignum::detail
