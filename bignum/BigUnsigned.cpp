#include "bignum/BigUnsigned.h"

#include "bignum/detail/BlockStorage.h"
#include "bignum/detail/LimbArithmetic.h"

#include <algorithm>
#include <memory>

namespace bignum {

using detail::allocateBlocks;

void BigUnsigned::initialise(std::uint64_t value) {
    if (value == 0) {
        return;
    }
    const Index count = value >> 32 != 0 ? 2 : 1;
    blocks_ = allocateBlocks(count);
    capacity_ = count;
    length_ = count;
    blocks_[0] = static_cast<Block>(value);
    if (count == 2) {
        blocks_[1] = static_cast<Block>(value >> 32);
    }
}

void BigUnsigned::throwNegative() {
    throw "BigUnsigned::BigUnsigned: Cannot construct from a negative value";
}

// The copy is sized by the source's length, not its capacity.
BigUnsigned::BigUnsigned(const BigUnsigned& other) {
    if (other.length_ != 0) {
        blocks_ = allocateBlocks(other.length_);
        capacity_ = other.length_;
        length_ = other.length_;
        std::copy_n(other.blocks_, length_, blocks_);
    }
}

BigUnsigned::BigUnsigned(BigUnsigned&& other) noexcept
    : capacity_(other.capacity_), length_(other.length_), blocks_(other.blocks_),
      fixedStorage_(other.fixedStorage_) {
    other.capacity_ = 0;
    other.length_ = 0;
    other.blocks_ = nullptr;
    other.fixedStorage_ = false;
}

BigUnsigned& BigUnsigned::operator=(const BigUnsigned& other) {
    if (this == &other) {
        return *this;
    }
    ensureCapacity(other.length_);
    length_ = other.length_;
    std::copy_n(other.blocks_, length_, blocks_);
    return *this;
}

BigUnsigned::~BigUnsigned() {
    if (!fixedStorage_) {
        delete[] blocks_;
    }
}

BigUnsigned BigUnsigned::fromBlocks(std::initializer_list<Block> blocks) {
    return fromBlocks(blocks.begin(), static_cast<Index>(blocks.size()));
}

BigUnsigned BigUnsigned::fromBlocks(const Block* blocks, Index count) {
    while (count > 0 && blocks[count - 1] == 0) {
        --count;
    }
    BigUnsigned x;
    if (count != 0) {
        x.blocks_ = allocateBlocks(count);
        x.capacity_ = count;
        x.length_ = count;
        std::copy_n(blocks, count, x.blocks_);
    }
    return x;
}

// On a failed allocation the number is left as zero without an array: safe to destroy, and it
// never claims blocks it does not have. Never on fixed storage (its requests fail before).
void BigUnsigned::releaseArray() noexcept {
    delete[] blocks_;
    blocks_ = nullptr;
    capacity_ = 0;
    length_ = 0;
}

void BigUnsigned::ensureCapacity(Index n) {
    if (capacity_ >= n) {
        return;
    }
    if (fixedStorage_) {
        throwFixedStorageTooSmall();
    }
    // Release first: the contents are about to be overwritten, and the peak stays one array.
    const Index keptLength = length_;
    releaseArray();
    blocks_ = allocateBlocks(n);
    capacity_ = n;
    length_ = keptLength;
}

void BigUnsigned::ensureCapacityPreserving(Index n) {
    if (capacity_ >= n) {
        return;
    }
    if (fixedStorage_) {
        throwFixedStorageTooSmall();
    }
    // Allocate before releasing: on failure the number keeps its old array and value.
    Block* grown = allocateBlocks(n);
    std::copy_n(blocks_, length_, grown);
    delete[] blocks_;
    blocks_ = grown;
    capacity_ = n;
}

void BigUnsigned::trimLeadingZeros() noexcept {
    while (length_ > 0 && blocks_[length_ - 1] == 0) {
        --length_;
    }
}

void BigUnsigned::add(const BigUnsigned& a, const BigUnsigned& b) {
    if (this == &a || this == &b) {
        BigUnsigned sum;
        sum.add(a, b);
        *this = sum;
        return;
    }
    if (a.length_ == 0) {
        *this = b;
        return;
    }
    if (b.length_ == 0) {
        *this = a;
        return;
    }
    const BigUnsigned& longer = a.length_ >= b.length_ ? a : b;
    const BigUnsigned& shorter = a.length_ >= b.length_ ? b : a;
    const Index n = longer.length_;
    ensureCapacity(n + 1);
    std::uint64_t carry = 0;
    Index i = 0;
    for (; i < shorter.length_; ++i) {
        carry += std::uint64_t{longer.blocks_[i]} + shorter.blocks_[i];
        blocks_[i] = static_cast<Block>(carry);
        carry >>= 32;
    }
    for (; i < n && carry != 0; ++i) {
        blocks_[i] = longer.blocks_[i] + 1;
        carry = blocks_[i] == 0 ? 1 : 0;
    }
    std::copy(longer.blocks_ + i, longer.blocks_ + n, blocks_ + i);
    if (carry != 0) {
        blocks_[n] = 1;
        length_ = n + 1;
    } else {
        length_ = n;
    }
}

void BigUnsigned::subtract(const BigUnsigned& a, const BigUnsigned& b) {
    if (this == &a || this == &b) {
        // A failure happens in the temporary, so the receiver keeps its value.
        BigUnsigned difference;
        difference.subtract(a, b);
        *this = difference;
        return;
    }
    if (b.length_ == 0) {
        *this = a;
        return;
    }
    if (a.length_ < b.length_) {
        throw "BigUnsigned::subtract: Negative result in unsigned calculation";
    }
    const Index n = a.length_;
    ensureCapacity(n);
    length_ = n;
    Block borrow = 0;
    Index i = 0;
    for (; i < b.length_; ++i) {
        const Block ai = a.blocks_[i];
        const Block bi = b.blocks_[i];
        const Block t = ai - bi;
        const Block borrowOut = (t > ai) | (borrow & (t == 0));
        blocks_[i] = t - borrow;
        borrow = borrowOut;
    }
    for (; i < n && borrow != 0; ++i) {
        blocks_[i] = a.blocks_[i] - 1;
        borrow = a.blocks_[i] == 0 ? 1 : 0;
    }
    if (borrow != 0) {
        length_ = 0;
        throw "BigUnsigned::subtract: Negative result in unsigned calculation";
    }
    std::copy(a.blocks_ + i, a.blocks_ + n, blocks_ + i);
    trimLeadingZeros();
}

void BigUnsigned::multiplyGeneral(const BigUnsigned& a, const BigUnsigned& b) {
    if (this == &a || this == &b) {
        BigUnsigned product;
        product.multiply(a, b);
        *this = product;
        return;
    }
    if (a.length_ == 0 || b.length_ == 0) {
        length_ = 0;
        return;
    }
    const Index n = a.length_ + b.length_;
    ensureCapacity(n);
    length_ = n;
    if (a.length_ == 1 || b.length_ == 1) {
        // The factorial's common step: a number times one block, no conversion to limbs.
        const BigUnsigned& longer = a.length_ == 1 ? b : a;
        const std::uint64_t m = a.length_ == 1 ? a.blocks_[0] : b.blocks_[0];
        std::uint64_t carry = 0;
        for (Index i = 0; i < longer.length_; ++i) {
            carry += longer.blocks_[i] * m;
            blocks_[i] = static_cast<Block>(carry);
            carry >>= 32;
        }
        blocks_[n - 1] = static_cast<Block>(carry);
    } else {
        try {
            multiplyAsLimbs(a, b);
        } catch (...) {
            // Out of memory for the scratch space: leave a valid number (zero), not n blocks
            // of leftovers.
            length_ = 0;
            throw;
        }
    }
    // Normalised operands give n or n - 1 blocks.
    if (blocks_[n - 1] == 0) {
        length_ = n - 1;
    }
}

// The product on 64-bit limbs: both operands and the result are converted at the boundary
// (linear next to the product). Small products use a buffer on the stack.
void BigUnsigned::multiplyAsLimbs(const BigUnsigned& a, const BigUnsigned& b) {
    using detail::Limb;
    const bool square = &a == &b;
    const std::size_t na = detail::limbsForBlocks(a.length_);
    const std::size_t nb = detail::limbsForBlocks(b.length_);
    const std::size_t needed = na + (square ? 0 : nb) + na + nb;
    constexpr std::size_t onStack = 256;
    Limb small[onStack];
    std::unique_ptr<Limb[]> large;
    Limb* buffer = small;
    if (needed > onStack) {
        large.reset(new Limb[needed]);
        buffer = large.get();
    }
    Limb* const x = buffer;
    Limb* const y = square ? x : x + na;
    Limb* const product = y + (square ? na : nb);
    detail::blocksToLimbs(x, a.blocks_, a.length_);
    if (square) {
        detail::squareLimbs(product, x, na);
    } else {
        detail::blocksToLimbs(y, b.blocks_, b.length_);
        detail::multiplyLimbs(product, x, na, y, nb);
    }
    // The limbs above the n blocks of the product are zero.
    detail::limbsToBlocks(blocks_, product, length_);
}

void BigUnsigned::incrementCarrying(Index from) {
    for (Index i = from; i < length_; ++i) {
        if (++blocks_[i] != 0) {
            return;
        }
    }
    // Every block wrapped to 0: the number was B^length - 1. Should the room for one block more
    // be refused (fixed storage) or fail, the blocks are put back, and the number keeps its value.
    try {
        ensureCapacityPreserving(length_ + 1);
    } catch (...) {
        std::fill_n(blocks_, length_, ~Block{0});
        throw;
    }
    blocks_[length_] = 1;
    ++length_;
}

void BigUnsigned::operator--() {
    if (length_ == 0) {
        throw "BigUnsigned::operator --(): Cannot decrement an unsigned zero";
    }
    for (Index i = 0;; ++i) {
        if (blocks_[i]-- != 0) {
            break;
        }
    }
    if (blocks_[length_ - 1] == 0) {
        --length_;
    }
}

void BigUnsigned::throwTooBig() {
    throw "BigUnsigned::to<Primitive>: Value is too big to fit in the requested type";
}

void BigUnsigned::throwFixedStorageTooSmall() {
    throw "BigUnsigned: Fixed storage is too small";
}

bool operator==(const BigUnsigned& x, const BigUnsigned& y) noexcept {
    return x.compare(y) == 0;
}

} // namespace bignum
