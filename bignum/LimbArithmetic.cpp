#include "bignum/detail/LimbArithmetic.h"

namespace bignum::detail {

namespace {

__extension__ typedef unsigned __int128 Wide;

inline Limb high(Wide x) noexcept {
    return static_cast<Limb>(x >> 64);
}
inline Limb low(Wide x) noexcept {
    return static_cast<Limb>(x);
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

} // namespace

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

void multiplyLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) noexcept {
    Limb carry = 0;
    for (std::size_t j = 0; j < nb; ++j) {
        const Wide p = static_cast<Wide>(b[j]) * a[0] + carry;
        r[j] = low(p);
        carry = high(p);
    }
    r[nb] = carry;
    for (std::size_t i = 1; i < na; ++i) {
        // (2^64-1)^2 + 2 (2^64-1) = 2^128 - 1: the sum cannot overflow.
        carry = 0;
        for (std::size_t j = 0; j < nb; ++j) {
            const Wide p = static_cast<Wide>(b[j]) * a[i] + r[i + j] + carry;
            r[i + j] = low(p);
            carry = high(p);
        }
        r[i + nb] = carry;
    }
}

Limb shiftLimbsLeft(Limb* r, const Limb* a, std::size_t n, unsigned s) noexcept {
    if (s == 0) {
        for (std::size_t i = 0; i < n; ++i) {
            r[i] = a[i];
        }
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
        for (std::size_t i = 0; i < n; ++i) {
            r[i] = a[i];
        }
        return;
    }
    // From the bottom up, so that r may equal a.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
    }
    r[n - 1] = a[n - 1] >> s;
}

unsigned leadingZeros(Limb x) noexcept {
    unsigned count = 0;
    while ((x & (Limb{1} << 63)) == 0) {
        x <<= 1;
        ++count;
    }
    return count;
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
    unsigned addBacks = 0;
    // D1 (normalise) is the caller's. D2: j runs over the quotient positions from the top.
    for (std::size_t j = ulen - n; j-- > 0;) {
        Limb* const w = u + j;
        // D3: estimate qhat from the window's top two limbs and v's top limb, then refine it
        // with the next limbs until it is at most one too large.
        Limb qhat;
        Limb rhat;
        bool rhatOverflows;
        if (w[n] >= top) {
            // Only w[n] == top is possible: the quotient limb is at most 2^64 - 1.
            qhat = ~Limb{0};
            rhat = w[n - 1] + top;
            rhatOverflows = rhat < top;
        } else {
            qhat = vTop.divide(w[n], w[n - 1], rhat);
            rhatOverflows = false;
        }
        while (!rhatOverflows &&
               static_cast<Wide>(qhat) * next > ((static_cast<Wide>(rhat) << 64) | w[n - 2])) {
            --qhat;
            rhat += top;
            rhatOverflows = rhat < top;
        }
        // D4: multiply and subtract.
        const Limb carry = subtractMultiple(w, v, n, qhat);
        const Limb windowTop = w[n];
        w[n] = windowTop - carry;
        // D5: a negative window means qhat was one too large.
        if (carry > windowTop) {
            // D6: add back. Probability about 2/2^64 per step; tests construct a case.
            ++addBacks;
            --qhat;
            Limb sumCarry = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const Wide sum = static_cast<Wide>(w[i]) + v[i] + sumCarry;
                w[i] = low(sum);
                sumCarry = high(sum);
            }
            w[n] += sumCarry;
        }
        // The window's top limb is now 0, so the quotient limb can take its place. D7 is the
        // loop on j; D8 (unnormalise the remainder) is the caller's.
        w[n] = qhat;
    }
    return addBacks;
}

} // namespace bignum::detail
