#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/Wide.h"

#include <cstring>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace bignum::detail {

namespace {

// One step of an add or subtract chain with carry in and out (0 or 1). On x86-64 these become
// adc and sbb.
inline Limb addWithCarry(Limb a, Limb b, unsigned char& carry) noexcept {
#if defined(__x86_64__)
    unsigned long long sum;
    carry = _addcarry_u64(carry, a, b, &sum);
    return sum;
#else
    const Wide sum = static_cast<Wide>(a) + b + carry;
    carry = static_cast<unsigned char>(high(sum));
    return low(sum);
#endif
}

inline Limb subtractWithBorrow(Limb a, Limb b, unsigned char& borrow) noexcept {
#if defined(__x86_64__)
    unsigned long long difference;
    borrow = _subborrow_u64(borrow, a, b, &difference);
    return difference;
#else
    const Wide difference = static_cast<Wide>(a) - b - borrow;
    borrow = static_cast<unsigned char>(high(difference) & 1);
    return low(difference);
#endif
}

// r[0..n-1] := a[0..n-1], upwards: a shift by zero, where r may be a.
inline void copyLimbs(Limb* r, const Limb* a, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = a[i];
    }
}

// r[0..na-1] := a step b for na >= nb, one chain of steps (add or subtract) that stops once the
// carry or borrow has run out past b's top; returns the last one. r may be a or b.
template <Limb (*step)(Limb, Limb, unsigned char&) noexcept>
Limb chainLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) noexcept {
    unsigned char carry = 0;
    std::size_t i = 0;
    for (; i < nb; ++i) {
        r[i] = step(a[i], b[i], carry);
    }
    for (; i < na && carry != 0; ++i) {
        r[i] = step(a[i], 0, carry);
    }
    if (r != a) {
        copyLimbs(r + i, a + i, na - i);
    }
    return carry;
}

// w[from..to-1] -= q * v[from..to-1] + carry; returns what is still to be subtracted above (the
// product's high limb plus the borrow, which together stay below 2^64).
inline Limb subtractMultipleChain(Limb* w, const Limb* v, std::size_t from, std::size_t to, Limb q,
                                  Limb carry) noexcept {
    for (std::size_t i = from; i < to; ++i) {
        const Wide p = static_cast<Wide>(v[i]) * q + carry;
        const Limb current = w[i];
        w[i] = current - low(p);
        carry = high(p) + (low(p) > current ? 1 : 0);
    }
    return carry;
}

// w[0..n-1] -= q * v[0..n-1]; returns what is to be subtracted from w[n]. A single carry chain is
// the loop's bound, so the lower and upper half run as two independent chains, and the lower
// half's carry is subtracted from the upper half afterwards (it rarely travels far).
Limb subtractMultiple(Limb* w, const Limb* v, std::size_t n, Limb q) noexcept {
    if (n < 8) {
        return subtractMultipleChain(w, v, 0, n, q, 0);
    }
    const std::size_t half = n / 2;
    Limb lowCarry = 0;
    Limb highCarry = 0;
    for (std::size_t i = 0; i < half; ++i) {
        const Wide pLow = static_cast<Wide>(v[i]) * q + lowCarry;
        const Wide pHigh = static_cast<Wide>(v[half + i]) * q + highCarry;
        const Limb currentLow = w[i];
        const Limb currentHigh = w[half + i];
        w[i] = currentLow - low(pLow);
        w[half + i] = currentHigh - low(pHigh);
        lowCarry = high(pLow) + (low(pLow) > currentLow ? 1 : 0);
        highCarry = high(pHigh) + (low(pHigh) > currentHigh ? 1 : 0);
    }
    highCarry = subtractMultipleChain(w, v, 2 * half, n, q, highCarry);
    for (std::size_t k = half; k < n && lowCarry != 0; ++k) {
        const Limb current = w[k];
        w[k] = current - lowCarry;
        lowCarry = lowCarry > current ? 1 : 0;
    }
    return highCarry + lowCarry;
}

// Division of three limbs by a normalised two-limb divisor (d1 d0) through the reciprocal
// floor((2^192 - 1) / (d1 d0)) - 2^64, algorithms 5 and 6 of Moeller and Granlund's "Improved
// division by invariant integers". Its quotient is never below that of a whole window and at
// most one above it, so Knuth's loop needs neither D3's refinement nor a hardware division.
class TwoLimbDivisor {
public:
    TwoLimbDivisor(Limb d1, Limb d0, const LimbDivisor& top) noexcept : d1_(d1), d0_(d0) {
        Limb v = top.reciprocal();
        Limb p = d1 * v + d0;
        if (p < d0) {
            --v;
            if (p >= d1) {
                --v;
                p -= d1;
            }
            p -= d1;
        }
        const Wide t = static_cast<Wide>(v) * d0;
        p += high(t);
        if (p < high(t)) {
            --v;
            if (p > d1 || (p == d1 && low(t) >= d0)) {
                --v;
            }
        }
        reciprocal_ = v;
    }

    // (u2 u1 u0) / (d1 d0) for (u2 u1) below (d1 d0); the remainder in (r1 r0).
    Limb divide(Limb u2, Limb u1, Limb u0, Limb& r1, Limb& r0) const noexcept {
        const Wide d = (static_cast<Wide>(d1_) << 64) | d0_;
        const Wide estimate = static_cast<Wide>(reciprocal_) * u2 + ((static_cast<Wide>(u2) << 64) | u1);
        Limb q = high(estimate);
        const Limb q0 = low(estimate);
        const Limb top = u1 - q * d1_;
        Wide r = ((static_cast<Wide>(top) << 64) | u0) - static_cast<Wide>(d0_) * q - d;
        ++q;
        if (high(r) >= q0) {
            --q;
            r += d;
        }
        if (r >= d) { // rare
            ++q;
            r -= d;
        }
        r1 = high(r);
        r0 = low(r);
        return q;
    }

private:
    Limb d1_;
    Limb d0_;
    Limb reciprocal_;
};

} // namespace

void blocksToLimbs(Limb* out, const std::uint32_t* in, std::size_t blocks) noexcept {
    const std::size_t full = blocks / 2;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, in, full * sizeof(Limb));
    } else {
        for (std::size_t i = 0; i < full; ++i) {
            out[i] = Limb{in[2 * i]} | (Limb{in[2 * i + 1]} << 32);
        }
    }
    if (blocks % 2 != 0) {
        out[full] = in[blocks - 1];
    }
}

void limbsToBlocks(std::uint32_t* out, const Limb* in, std::size_t blocks) noexcept {
    const std::size_t full = blocks / 2;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, in, full * sizeof(Limb));
    } else {
        for (std::size_t i = 0; i < full; ++i) {
            out[2 * i] = static_cast<std::uint32_t>(in[i]);
            out[2 * i + 1] = static_cast<std::uint32_t>(in[i] >> 32);
        }
    }
    if (blocks % 2 != 0) {
        out[blocks - 1] = static_cast<std::uint32_t>(in[full]);
    }
}

Limb addLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) noexcept {
    return chainLimbs<addWithCarry>(r, a, na, b, nb);
}

Limb subtractLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) noexcept {
    return chainLimbs<subtractWithBorrow>(r, a, na, b, nb);
}

Limb addLimbsInPlace(Limb* r, std::size_t nr, const Limb* b, std::size_t nb) noexcept {
    return addLimbs(r, r, nr, b, nb);
}

Limb subtractLimbsInPlace(Limb* r, std::size_t nr, const Limb* b, std::size_t nb) noexcept {
    return subtractLimbs(r, r, nr, b, nb);
}

Limb incrementLimbs(Limb* r, std::size_t n, Limb v) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const Limb sum = r[i] + v;
        r[i] = sum;
        if (sum >= v) {
            return 0;
        }
        v = 1;
    }
    return v;
}

Limb decrementLimbs(Limb* r, std::size_t n, Limb v) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const Limb current = r[i];
        r[i] = current - v;
        if (current >= v) {
            return 0;
        }
        v = 1;
    }
    return v;
}

int compareLimbs(const Limb* a, const Limb* b, std::size_t n) noexcept {
    for (std::size_t i = n; i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

std::size_t significantLimbs(const Limb* a, std::size_t n) noexcept {
    while (n > 0 && a[n - 1] == 0) {
        --n;
    }
    return n;
}

Limb multiplyLimbsByLimb(Limb* r, const Limb* a, std::size_t n, Limb m) noexcept {
    Limb carry = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Wide p0 = static_cast<Wide>(a[i]) * m + carry;
        const Wide p1 = static_cast<Wide>(a[i + 1]) * m + high(p0);
        const Wide p2 = static_cast<Wide>(a[i + 2]) * m + high(p1);
        const Wide p3 = static_cast<Wide>(a[i + 3]) * m + high(p2);
        r[i] = low(p0);
        r[i + 1] = low(p1);
        r[i + 2] = low(p2);
        r[i + 3] = low(p3);
        carry = high(p3);
    }
    for (; i < n; ++i) {
        const Wide p = static_cast<Wide>(a[i]) * m + carry;
        r[i] = low(p);
        carry = high(p);
    }
    return carry;
}

Limb addMultiplyLimbsByLimb(Limb* r, const Limb* a, std::size_t n, Limb m) noexcept {
    // (2^64-1)^2 + 2 (2^64-1) = 2^128 - 1: a product plus two limbs cannot overflow.
    Limb carry = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Wide p0 = static_cast<Wide>(a[i]) * m + r[i] + carry;
        const Wide p1 = static_cast<Wide>(a[i + 1]) * m + r[i + 1] + high(p0);
        const Wide p2 = static_cast<Wide>(a[i + 2]) * m + r[i + 2] + high(p1);
        const Wide p3 = static_cast<Wide>(a[i + 3]) * m + r[i + 3] + high(p2);
        r[i] = low(p0);
        r[i + 1] = low(p1);
        r[i + 2] = low(p2);
        r[i + 3] = low(p3);
        carry = high(p3);
    }
    for (; i < n; ++i) {
        const Wide p = static_cast<Wide>(a[i]) * m + r[i] + carry;
        r[i] = low(p);
        carry = high(p);
    }
    return carry;
}

// The reciprocal floor((2^128 - 1) / d) - 2^64 of Moeller and Granlund's "Improved division by
// invariant integers".
LimbDivisor::LimbDivisor(Limb d) noexcept
    : d_(d), reciprocal_(low(((static_cast<Wide>(~d) << 64) | ~Limb{0}) / d)) {}

Limb LimbDivisor::divide(Limb high, Limb low, Limb& remainder) const noexcept {
    // Their algorithm 4: the estimate q1 is at most one off either way.
    const Wide product = static_cast<Wide>(reciprocal_) * high;
    const Wide sum = product + ((static_cast<Wide>(high) << 64) | low);
    Limb q1 = detail::high(sum) + 1;
    const Limb q0 = detail::low(sum);
    Limb r = low - q1 * d_;
    if (r > q0) {
        --q1;
        r += d_;
    }
    if (r >= d_) {
        ++q1;
        r -= d_;
    }
    remainder = r;
    return q1;
}

Limb shiftLimbsLeft(Limb* r, const Limb* a, std::size_t n, unsigned s) noexcept {
    if (s == 0) {
        copyLimbs(r, a, n);
        return 0;
    }
    // From the top down, so that r may equal a.
    const Limb out = a[n - 1] >> (64 - s);
    for (std::size_t i = n; i-- > 1;) {
        r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
    }
    r[0] = a[0] << s;
    return out;
}

void shiftLimbsRight(Limb* r, const Limb* a, std::size_t n, unsigned s) noexcept {
    if (s == 0) {
        copyLimbs(r, a, n);
        return;
    }
    // From the bottom up, so that r may equal a.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
    }
    r[n - 1] = a[n - 1] >> s;
}

Limb divideLimbsByLimb(Limb* q, const Limb* u, std::size_t n, const LimbDivisor& divisor,
                       unsigned shift) noexcept {
    // Divides u shifted left by `shift` by the normalised divisor: the same quotient, and the
    // remainder shifted alike. The shifted dividend's extra top limb is below the divisor.
    if (shift == 0) {
        Limb remainder = 0;
        for (std::size_t i = n; i-- > 0;) {
            q[i] = divisor.divide(remainder, u[i], remainder);
        }
        return remainder;
    }
    Limb remainder = u[n - 1] >> (64 - shift);
    for (std::size_t i = n; i-- > 0;) {
        const Limb shifted = (u[i] << shift) | (i > 0 ? u[i - 1] >> (64 - shift) : 0);
        q[i] = divisor.divide(remainder, shifted, remainder);
    }
    return remainder >> shift;
}

unsigned divideLimbsNormalised(Limb* u, std::size_t ulen, const Limb* v, std::size_t n,
                               const LimbDivisor& vTop) noexcept {
    const Limb top = v[n - 1];
    const Limb next = v[n - 2];
    const TwoLimbDivisor topTwo(top, next, vTop);
    unsigned addBacks = 0;
    // D1 (normalise) is the caller's. D2: j runs over the quotient positions from the top.
    for (std::size_t j = ulen - n; j-- > 0;) {
        Limb* const w = u + j;
        if (w[n] == top && w[n - 1] == next) {
            // The window's top n limbs are below v, so their top two can at most equal v's.
            // Then the quotient limb is 2^64 - 1 exactly (the window exceeds (2^64 - 2^-63) v),
            // and the window's top limb becomes 0 without an add-back.
            subtractMultiple(w, v, n, ~Limb{0});
            w[n] = ~Limb{0};
            continue;
        }
        // D3: the estimate from the window's top three limbs and v's top two, with the
        // remainder of those three limbs.
        Limb r1;
        Limb r0;
        Limb qhat = topTwo.divide(w[n], w[n - 1], w[n - 2], r1, r0);
        // D4: multiply and subtract the rest of v; its borrow goes into the remainder's limbs.
        const Limb carry = subtractMultiple(w, v, n - 2, qhat);
        const Limb borrowLow = r0 < carry ? 1 : 0;
        w[n - 2] = r0 - carry;
        const bool negative = r1 < borrowLow;
        w[n - 1] = r1 - borrowLow;
        // D5: a negative window means qhat was one too large.
        if (negative) {
            // D6: add back; the carry out of the top cancels the borrow. Probability about
            // 2/2^64 per step; tests construct a case.
            ++addBacks;
            --qhat;
            addLimbsInPlace(w, n, v, n);
        }
        // The window's top limb is now 0, so the quotient limb can take its place. D7 is the
        // loop on j; D8 (unnormalise the remainder) is the caller's.
        w[n] = qhat;
    }
    return addBacks;
}

} // namespace bignum::detail
