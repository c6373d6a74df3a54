#include "bignum/detail/BlockArithmetic.h"

#include <bit>
#include <cstring>
#include <new>

namespace bignum::detail {

namespace {

__extension__ typedef unsigned __int128 Wide;

// Two adjacent blocks as one 64-bit word, the lower block in the low half. On little-endian
// machines that is plain memory; elsewhere it is assembled explicitly.
inline std::uint64_t loadPair(const Block* p) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t value;
        std::memcpy(&value, p, sizeof value);
        return value;
    } else {
        return std::uint64_t{p[0]} | (std::uint64_t{p[1]} << 32);
    }
}

inline void storePair(Block* p, std::uint64_t value) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &value, sizeof value);
    } else {
        p[0] = static_cast<Block>(value);
        p[1] = static_cast<Block>(value >> 32);
    }
}

// w[from..to-1] -= q * v[from..to-1] + carry, a pair of blocks at a time. Returns what is still
// to be subtracted above: the product's high part plus the borrow, at most 2^32 + 1.
inline std::uint64_t subtractMultipleChain(Block* w, const Block* v, std::size_t from,
                                           std::size_t to, Block q, std::uint64_t carry) noexcept {
    std::size_t i = from;
    for (; i + 2 <= to; i += 2) {
        const Wide p = static_cast<Wide>(loadPair(v + i)) * q + carry;
        const std::uint64_t low = static_cast<std::uint64_t>(p);
        const std::uint64_t current = loadPair(w + i);
        storePair(w + i, current - low);
        carry = static_cast<std::uint64_t>(p >> 64) + (low > current ? 1 : 0);
    }
    if (i < to) {
        const std::uint64_t p = std::uint64_t{q} * v[i] + carry;
        const Block low = static_cast<Block>(p);
        const Block current = w[i];
        w[i] = current - low;
        carry = (p >> 32) + (low > current ? 1 : 0);
    }
    return carry;
}

// w[0..n-1] -= q * v[0..n-1]; returns what is to be subtracted from w[n]. Like the one-block
// product, it runs the lower and upper half as two independent chains, then subtracts the lower
// half's carry from the upper half.
std::uint64_t subtractMultiple(Block* w, const Block* v, std::size_t n, Block q) noexcept {
    if (n < 16) {
        return subtractMultipleChain(w, v, 0, n, q, 0);
    }
    const std::size_t half = (n / 4) * 2;
    std::uint64_t lowCarry = 0;
    std::uint64_t highCarry = 0;
    const Block* vLow = v;
    const Block* vHigh = v + half;
    Block* wLow = w;
    Block* wHigh = w + half;
    for (std::size_t k = half / 2; k > 0; --k) {
        const Wide low = static_cast<Wide>(loadPair(vLow)) * q + lowCarry;
        const Wide high = static_cast<Wide>(loadPair(vHigh)) * q + highCarry;
        const std::uint64_t lowBits = static_cast<std::uint64_t>(low);
        const std::uint64_t highBits = static_cast<std::uint64_t>(high);
        const std::uint64_t lowCurrent = loadPair(wLow);
        const std::uint64_t highCurrent = loadPair(wHigh);
        storePair(wLow, lowCurrent - lowBits);
        storePair(wHigh, highCurrent - highBits);
        lowCarry = static_cast<std::uint64_t>(low >> 64) + (lowBits > lowCurrent ? 1 : 0);
        highCarry = static_cast<std::uint64_t>(high >> 64) + (highBits > highCurrent ? 1 : 0);
        vLow += 2;
        vHigh += 2;
        wLow += 2;
        wHigh += 2;
    }
    highCarry = subtractMultipleChain(w, v, 2 * half, n, q, highCarry);
    for (std::size_t k = half; k < n && lowCarry != 0; ++k) {
        const Block current = w[k];
        const Block low = static_cast<Block>(lowCarry);
        w[k] = current - low;
        lowCarry = (lowCarry >> 32) + (low > current ? 1 : 0);
    }
    return highCarry + lowCarry;
}

} // namespace

Block divideByBlock(Block* q, const Block* u, Index n, Block d) noexcept {
    std::uint64_t remainder = 0;
    for (Index i = n; i-- > 0;) {
        const std::uint64_t current = (remainder << 32) | u[i];
        q[i] = static_cast<Block>(current / d);
        remainder = current % d;
    }
    return static_cast<Block>(remainder);
}

Block shiftLeft(Block* r, const Block* a, Index n, unsigned s) noexcept {
    if (s == 0) {
        for (Index i = 0; i < n; ++i) {
            r[i] = a[i];
        }
        return 0;
    }
    // From the top down, so that r may equal a.
    Block out = 0;
    for (Index i = n; i-- > 0;) {
        const Block current = a[i];
        if (i == n - 1) {
            out = current >> (32 - s);
        }
        r[i] = (current << s) | (i > 0 ? a[i - 1] >> (32 - s) : 0);
    }
    return out;
}

void shiftRight(Block* r, const Block* a, Index n, unsigned s) noexcept {
    if (s == 0) {
        for (Index i = 0; i < n; ++i) {
            r[i] = a[i];
        }
        return;
    }
    // From the bottom up, so that r may equal a.
    for (Index i = 0; i < n; ++i) {
        const Block above = i + 1 < n ? a[i + 1] : 0;
        r[i] = (a[i] >> s) | (above << (32 - s));
    }
}

unsigned normalisingShift(Block top) noexcept {
    return static_cast<unsigned>(std::countl_zero(top));
}

unsigned divideNormalised(Block* u, Index ulen, const Block* v, Index n) noexcept {
    constexpr std::uint64_t base = std::uint64_t{1} << 32;
    const std::uint64_t vTop = v[n - 1];
    const std::uint64_t vNext = v[n - 2];
    unsigned addBacks = 0;
    // D1 (normalise) is the caller's: v arrives with its top bit set and u shifted alike.
    // D2: j runs over the quotient positions from the top; u[j..j+n] is the current window.
    for (Index j = ulen - n; j-- > 0;) {
        // D3: estimate qhat from the top two blocks of the window and the top block of v, then
        // refine it with the next blocks, so that it is at most one too large.
        const std::uint64_t top = (std::uint64_t{u[j + n]} << 32) | u[j + n - 1];
        std::uint64_t qhat = top / vTop;
        std::uint64_t rhat = top % vTop;
        if (qhat >= base) {
            // Only when u[j+n] == vTop; then rhat may exceed a block and the test below stops.
            qhat = base - 1;
            rhat = top - qhat * vTop;
        }
        while (rhat < base && qhat * vNext > ((rhat << 32) | u[j + n - 2])) {
            --qhat;
            rhat += vTop;
        }
        // D4: multiply and subtract qhat * v from the window.
        Block* const w = u + j;
        const std::uint64_t carry = subtractMultiple(w, v, n, static_cast<Block>(qhat));
        const std::uint64_t windowTop = w[n];
        w[n] = static_cast<Block>(windowTop - carry);
        // D5: a negative window means qhat was one too large.
        if (carry > windowTop) {
            // D6: add back. Probability about 2/2^32 per step; tests construct a case.
            ++addBacks;
            --qhat;
            std::uint64_t sum = 0;
            for (Index k = 0; k < n; ++k) {
                sum += std::uint64_t{w[k]} + v[k];
                w[k] = static_cast<Block>(sum);
                sum >>= 32;
            }
            w[n] += static_cast<Block>(sum);
        }
        // The window's top block is now 0 (the partial remainder is below v), so the quotient
        // block can take its place. D7 is the loop on j.
        u[j + n] = static_cast<Block>(qhat);
    }
    // D8 (unnormalise the remainder) is again the caller's.
    return addBacks;
}

} // namespace bignum::detail
