#pragma once

// The long division's loops on 32-bit blocks, until it moves onto the limb kernel
// (LimbArithmetic.h); everything else already runs there.

#include "bignum/BigUnsigned.h"
#include "bignum/detail/BlockStorage.h"

#include <cstddef>
#include <cstdint>

namespace bignum::detail {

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
