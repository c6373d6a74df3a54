#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <type_traits>

namespace bignum {

// One digit of a big number in base 2^32.
using Block = std::uint32_t;

// An exact non-negative integer of any size: `length` blocks in use, least significant first,
// inside an owned array of `capacity` blocks. Always normalised: the top block in use is never 0,
// and zero has length 0.
//
// Storage policy: arrays are allocated at exactly the size needed and replaced only when too
// small, so `capacity` never decreases. A request for 2^30 blocks or more throws std::bad_alloc.
//
// Fixed storage: a number made on FixedStorage keeps its blocks in the caller's array for its
// whole life, never allocating nor releasing one. Requests up to the array's capacity are met in
// place; any request above it throws "BigUnsigned: Fixed storage is too small" before the number
// changes, so it keeps its value. The operations request what their result may need: add the
// longer length + 1, multiply the sum of the lengths, division the dividend's length + 1, ++ one
// block more only when it carries out of the top. Copies own their arrays; a move hands the
// caller's array to the new number and leaves the source as zero without an array.
//
// Aliasing: for add, subtract and multiply the receiver may be a, b or both, and a and b may be
// the same object (an identity test; such calls compute into a temporary and assign it).
class BigUnsigned {
public:
    using Index = std::uint32_t;

    BigUnsigned() noexcept = default;
    // `capacity` blocks at `blocks`, which outlive the number; the number starts as zero.
    struct FixedStorage {
        Block* blocks;
        Index capacity;
    };
    explicit BigUnsigned(FixedStorage storage) noexcept
        : capacity_(storage.capacity), blocks_(storage.blocks), fixedStorage_(true) {}
    // From any integer type (one overload, so that BigUnsigned(5) is not ambiguous): zero
    // without an array, otherwise exactly the blocks the value needs. A negative value throws
    // "BigUnsigned::BigUnsigned: Cannot construct from a negative value".
    // enable_if rather than a requires-clause: the Qt meta-object compiler reads this header
    // too and does not parse C++20 constraints.
    template <
        class Integer,
        std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, int> = 0>
    BigUnsigned(Integer value) {
        if constexpr (std::is_signed_v<Integer>) {
            if (value < 0) {
                throwNegative();
            }
        }
        initialise(static_cast<std::uint64_t>(value));
    }
    BigUnsigned(const BigUnsigned& other);
    BigUnsigned(BigUnsigned&& other) noexcept;
    // Reuses the array when it is large enough. There is deliberately no move assignment: the
    // receiver keeps its array, as every assignment does.
    BigUnsigned& operator=(const BigUnsigned& other);
    ~BigUnsigned();

    // Blocks least significant first; leading zero blocks are dropped and the array has exactly
    // the normalised length.
    static BigUnsigned fromBlocks(std::initializer_list<Block> blocks);
    static BigUnsigned fromBlocks(const Block* blocks, Index count);

    Index capacity() const noexcept { return capacity_; }
    bool hasFixedStorage() const noexcept { return fixedStorage_; }
    Index length() const noexcept { return length_; }
    const Block* blocks() const noexcept { return blocks_; }
    // Block i of the value; 0 above the length.
    Block block(Index i) const noexcept { return i < length_ ? blocks_[i] : 0; }
    bool isZero() const noexcept { return length_ == 0; }

    // For destinations about to be overwritten in full: a too small array is replaced (contents
    // lost, length unchanged).
    void ensureCapacity(Index n);
    // For a number that grows at its top: a too small array is replaced by a copy.
    void ensureCapacityPreserving(Index n);

    int compare(const BigUnsigned& y) const noexcept;

    void add(const BigUnsigned& a, const BigUnsigned& b);
    void subtract(const BigUnsigned& a, const BigUnsigned& b);
    void multiply(const BigUnsigned& a, const BigUnsigned& b);
    // The receiver is the dividend and becomes the remainder; `quotient` receives the quotient.
    // The divisor may be the receiver or the quotient (it is then copied first); the quotient
    // must not be the receiver. Division by zero leaves the receiver and zeroes the quotient.
    void divideWithRemainder(const BigUnsigned& divisor, BigUnsigned& quotient);

    void operator++();
    void operator--();

    // Counting up by one towards `end` within the lowest block, without the general increment
    // and comparison: see LowBlockWindow below. The receiver must be non-zero and below end.
    class LowBlockWindow;
    LowBlockWindow lowBlockWindowBelow(const BigUnsigned& end) noexcept;

    // The value as the integer type Primitive, of any width; throws when it does not fit.
    template <class Primitive> Primitive to() const;

private:
    void initialise(std::uint64_t value);
    [[noreturn]] static void throwNegative();
    void incrementCarrying(Index from);
    void multiplyGeneral(const BigUnsigned& a, const BigUnsigned& b);
    void multiplyAsLimbs(const BigUnsigned& a, const BigUnsigned& b);
    void releaseArray() noexcept;
    void divideByOneBlock(Block divisor, BigUnsigned& quotient);
    void divideByManyBlocks(const BigUnsigned& divisor, BigUnsigned& quotient);
    void trimLeadingZeros() noexcept;
    [[noreturn]] static void throwTooBig();
    [[noreturn]] static void throwFixedStorageTooSmall();

    Index capacity_ = 0;
    Index length_ = 0;
    Block* blocks_ = nullptr;
    bool fixedStorage_ = false; // blocks_ is the caller's: never replaced nor released
};

bool operator==(const BigUnsigned& x, const BigUnsigned& y) noexcept;

// A window on a number's lowest block while it counts up by one towards an end above it. The
// upper blocks cannot change until the lowest block wraps, and while they agree with the end's
// the comparison with the end is decided by the lowest block alone: so the count may be stored
// straight into that block, a plain store per step, and the number is always exact. The window
// is open for the values value() <= v < stop(), where stop() is the end's lowest block when the
// upper blocks agree with the end's, else 0, the wrap, which counts as 2^32. At stop() the
// count leaves the window: the general ++ takes the carry or the comparison says the end.
// The window holds the block's address: it is valid only until the number is changed any other
// way or its array is replaced (never, on fixed storage).
class BigUnsigned::LowBlockWindow {
public:
    Block value() const noexcept { return value_; }
    Block stop() const noexcept { return stop_; }
    // The number of values after value() left in the window.
    Block stepsLeft() const noexcept { return stop_ - value_ - 1; }
    // Makes v the lowest block; v must lie in the window. The length stays as it is: with the
    // number non-zero and never wrapping here, it stays normalised.
    void store(Block v) const noexcept { *block_ = v; }
    // The block itself, for a loop that keeps the address in a register of its own.
    Block* block() const noexcept { return block_; }

private:
    friend class BigUnsigned;
    LowBlockWindow(Block* block, Block stop) noexcept
        : block_(block), value_(*block), stop_(stop) {}

    Block* block_;
    Block value_;
    Block stop_;
};

inline BigUnsigned::LowBlockWindow
BigUnsigned::lowBlockWindowBelow(const BigUnsigned& end) noexcept {
    // Below end, so end is at least as long; a longer end's top block is above anything the
    // receiver can reach without a carry.
    bool sameUpperBlocks = end.length_ == length_;
    for (Index i = 1; sameUpperBlocks && i < length_; ++i) {
        sameUpperBlocks = blocks_[i] == end.blocks_[i];
    }
    return LowBlockWindow(blocks_, sameUpperBlocks ? end.blocks_[0] : 0);
}

// The counter of the permutation workers steps by one billions of times: the common case (the
// lowest block does not wrap) stays inline, the carry goes out of line.
inline void BigUnsigned::operator++() {
    // Read the fields once: a Block store may alias them, which would force reloads.
    const Index length = length_;
    Block* const blocks = blocks_;
    if (length != 0 && ++blocks[0] != 0) [[likely]] {
        return;
    }
    incrementCarrying(length != 0 ? 1 : 0);
}

// Small counts (the unranking's factorials up to 12!) multiply one block by one block: inline
// when the receiver is neither operand and already has room, which is exactly when the general
// path would not allocate either.
inline void BigUnsigned::multiply(const BigUnsigned& a, const BigUnsigned& b) {
    if ((a.length_ == 1) & (b.length_ == 1) & (capacity_ >= 2) && this != &a && this != &b) {
        const std::uint64_t product = std::uint64_t{a.blocks_[0]} * b.blocks_[0];
        blocks_[0] = static_cast<Block>(product);
        blocks_[1] = static_cast<Block>(product >> 32);
        length_ = product >> 32 != 0 ? 2 : 1;
        return;
    }
    multiplyGeneral(a, b);
}

// Lengths decide first; that is only correct because both numbers are normalised.
inline int BigUnsigned::compare(const BigUnsigned& y) const noexcept {
    if (length_ != y.length_) {
        return length_ < y.length_ ? -1 : 1;
    }
    for (Index i = length_; i-- > 0;) {
        if (blocks_[i] != y.blocks_[i]) {
            return blocks_[i] < y.blocks_[i] ? -1 : 1;
        }
    }
    return 0;
}

template <class Primitive> Primitive BigUnsigned::to() const {
    static_assert(std::is_integral_v<Primitive> && !std::is_same_v<Primitive, bool>,
                  "to<Primitive> needs an integer type");
    using Unsigned = std::make_unsigned_t<Primitive>;
    constexpr int bits = std::numeric_limits<Unsigned>::digits;
    // A type narrower than a block takes one block at most, and the check below sees the cut.
    constexpr Index blocksThatFit = bits < 32 ? 1 : static_cast<Index>(bits / 32);
    if (length_ > blocksThatFit) {
        throwTooBig();
    }
    Unsigned value = 0;
    for (Index i = length_; i-- > 0;) {
        if constexpr (bits > 32) {
            value = static_cast<Unsigned>(value << 32);
        }
        value = static_cast<Unsigned>(value | static_cast<Unsigned>(blocks_[i]));
    }
    if constexpr (bits < 32) {
        if (length_ == 1 && static_cast<Block>(value) != blocks_[0]) {
            throwTooBig();
        }
    }
    if (value > static_cast<Unsigned>(std::numeric_limits<Primitive>::max())) {
        throwTooBig();
    }
    return static_cast<Primitive>(value);
}

} // namespace bignum
