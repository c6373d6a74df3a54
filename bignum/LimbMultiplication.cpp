#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/MultiplicationThresholds.h"
#include "bignum/detail/NumberTheoreticTransform.h"
#include "bignum/detail/Wide.h"

#include <algorithm>
#include <memory>

// Products of limb arrays. Balanced products recurse through schoolbook, Karatsuba and Toom-3;
// unbalanced ones are cut into pieces of the shorter operand's size; the largest go to the
// number-theoretic transform. The crossovers are in MultiplicationThresholds.h.

namespace bignum::detail {

namespace {

// r[0..n+1] := r[0..n-1] + a * (m0 + m1 B): two rows in one pass, so that each limb of r is
// loaded and stored once per two multipliers. Returns r[n + 1]. Each step's sums stay below
// B^2: a product plus two limbs, (B - 1)^2 + 2 (B - 1) = B^2 - 1.
inline Limb addMultiplyTwoRows(Limb* r, const Limb* a, std::size_t n, Limb m0, Limb m1) noexcept {
    Limb carryLow = 0;  // owed to r[i]
    Limb carryHigh = 0; // owed to r[i + 1]
    for (std::size_t i = 0; i < n; ++i) {
        const Wide first = static_cast<Wide>(a[i]) * m0 + r[i] + carryLow;
        r[i] = static_cast<Limb>(first);
        const Wide second =
            static_cast<Wide>(a[i]) * m1 + static_cast<Limb>(first >> 64) + carryHigh;
        carryLow = static_cast<Limb>(second);
        carryHigh = static_cast<Limb>(second >> 64);
    }
    r[n] = carryLow;
    return carryHigh;
}

void multiplyBasecase(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) {
    // Rows of the longer operand, so that the inner loop runs long.
    r[na] = multiplyLimbsByLimb(r, a, na, b[0]);
    std::size_t j = 1;
    for (; j + 2 <= nb; j += 2) {
        r[na + j + 1] = addMultiplyTwoRows(r + j, a, na, b[j], b[j + 1]);
    }
    if (j < nb) {
        r[na + j] = addMultiplyLimbsByLimb(r + j, a, na, b[j]);
    }
}

// Each product a[i] a[j] with i < j once, doubled, then the squares a[i]^2 on the diagonal.
void squareBasecase(Limb* r, const Limb* a, std::size_t n) {
    if (n == 1) {
        const Wide p = static_cast<Wide>(a[0]) * a[0];
        r[0] = static_cast<Limb>(p);
        r[1] = static_cast<Limb>(p >> 64);
        return;
    }
    r[0] = 0;
    r[n] = multiplyLimbsByLimb(r + 1, a + 1, n - 1, a[0]);
    std::size_t i = 1;
    if (n >= twoRowSquareLimbs) {
        // Rows i and i + 1 in one pass: row i + 1's products a[j] a[i+1] (j > i + 1) fall where
        // the pass puts a[j] a[i+1] for j > i, so the pass adds a[i+1]^2 once too often, which
        // comes straight off again.
        for (; i + 2 < n; i += 2) {
            r[n + i + 1] = addMultiplyTwoRows(r + 2 * i + 1, a + i + 1, n - i - 1, a[i], a[i + 1]);
            const Wide extra = static_cast<Wide>(a[i + 1]) * a[i + 1];
            const Limb twoLimbs[2] = {static_cast<Limb>(extra), static_cast<Limb>(extra >> 64)};
            subtractLimbsInPlace(r + 2 * i + 2, n - i, twoLimbs, 2);
        }
    }
    for (; i + 1 < n; ++i) {
        r[n + i] = addMultiplyLimbsByLimb(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    }
    r[2 * n - 1] = 0;
    shiftLimbsLeft(r, r, 2 * n, 1);
    Limb carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Wide p = static_cast<Wide>(a[i]) * a[i];
        const Wide lowSum = static_cast<Wide>(r[2 * i]) + static_cast<Limb>(p) + carry;
        r[2 * i] = static_cast<Limb>(lowSum);
        const Wide highSum =
            static_cast<Wide>(r[2 * i + 1]) + static_cast<Limb>(p >> 64) + (lowSum >> 64);
        r[2 * i + 1] = static_cast<Limb>(highSum);
        carry = static_cast<Limb>(highSum >> 64);
    }
}

// d[0..nx-1] := |x - y| for nx >= ny; returns true when x < y.
bool absoluteDifference(Limb* d, const Limb* x, std::size_t nx, const Limb* y, std::size_t ny) {
    bool negative = false;
    if (significantLimbs(x + ny, nx - ny) == 0) {
        negative = compareLimbs(x, y, ny) < 0;
    }
    if (negative) {
        subtractLimbs(d, y, ny, x, ny);
        std::fill(d + ny, d + nx, Limb{0});
    } else {
        subtractLimbs(d, x, nx, y, ny);
    }
    return negative;
}

// r[0..n-1] := a / 3 for a multiple of 3 (Hensel division: one product per limb, no division).
void divideExactlyBy3(Limb* r, const Limb* a, std::size_t n) {
    constexpr Limb inverse = 0xAAAAAAAAAAAAAAABu; // 3 * inverse = 1 modulo 2^64
    Limb borrow = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Limb x = a[i];
        const Limb s = x - borrow;
        const Limb q = s * inverse;
        r[i] = q;
        borrow = (s > x ? 1 : 0) + static_cast<Limb>((static_cast<Wide>(q) * 3) >> 64);
    }
}

// Adds x[0..nx-1] into r[0..nr-1]; limbs of x beyond nr are zero by the caller's arithmetic.
void addInto(Limb* r, std::size_t nr, const Limb* x, std::size_t nx) {
    addLimbsInPlace(r, nr, x, std::min(nx, nr));
}

std::size_t balancedScratch(std::size_t n, bool square);

std::size_t karatsubaScratch(std::size_t n, bool square) {
    const std::size_t m = n - n / 2;
    return 4 * m + 2 + balancedScratch(m, square);
}

std::size_t toom3Scratch(std::size_t n, bool square) {
    const std::size_t k = (n + 2) / 3;
    return 7 * (k + 1) + 3 * (2 * k + 2) + balancedScratch(k + 1, square);
}

std::size_t balancedScratch(std::size_t n, bool square) {
    if (n < (square ? karatsubaSquareThreshold : karatsubaThreshold)) {
        return 0;
    }
    if (n < (square ? toom3SquareThreshold : toom3Threshold)) {
        return karatsubaScratch(n, square);
    }
    return toom3Scratch(n, square);
}

void multiplyBalanced(Limb* r, const Limb* a, const Limb* b, std::size_t n, Limb* scratch);

// a = a0 + a1 B^m: a0 b0 + (a0 b0 + a1 b1 - (a0 - a1)(b0 - b1)) B^m + a1 b1 B^2m.
void multiplyKaratsuba(Limb* r, const Limb* a, const Limb* b, std::size_t n, Limb* scratch) {
    const bool square = a == b;
    const std::size_t s = n / 2;
    const std::size_t m = n - s;
    Limb* const differences = scratch;         // |a0 - a1|, |b0 - b1|; later the middle sum
    Limb* const product = scratch + 2 * m + 1; // (a0 - a1)(b0 - b1), 2m limbs
    Limb* const deeper = product + 2 * m + 1;

    bool negativeProduct = absoluteDifference(differences, a, m, a + m, s);
    if (square) {
        negativeProduct = false; // a square is never negative
        multiplyBalanced(product, differences, differences, m, deeper);
    } else {
        negativeProduct ^= absoluteDifference(differences + m, b, m, b + m, s);
        multiplyBalanced(product, differences, differences + m, m, deeper);
    }
    multiplyBalanced(r, a, b, m, deeper);
    multiplyBalanced(r + 2 * m, a + m, square ? a + m : b + m, s, deeper);

    Limb* const middle = differences;
    middle[2 * m] = addLimbs(middle, r, 2 * m, r + 2 * m, 2 * s);
    if (negativeProduct) {
        addLimbsInPlace(middle, 2 * m + 1, product, 2 * m);
    } else {
        subtractLimbsInPlace(middle, 2 * m + 1, product, 2 * m);
    }
    addInto(r + m, 2 * n - m, middle, 2 * m + 1);
}

// Toom-3 at the points 0, 1, -1, 2 and infinity, with the interpolation kept in non-negative
// intermediate values.
void multiplyToom3(Limb* r, const Limb* a, const Limb* b, std::size_t n, Limb* scratch) {
    const bool square = a == b;
    const std::size_t k = (n + 2) / 3;
    const std::size_t s = n - 2 * k;
    const std::size_t e = k + 1; // evaluation length
    const std::size_t w = 2 * e; // product length
    Limb* const aPlus1 = scratch;
    Limb* const aMinus1 = aPlus1 + e;
    Limb* const aPlus2 = aMinus1 + e;
    Limb* const bPlus1 = aPlus2 + e;
    Limb* const bMinus1 = bPlus1 + e;
    Limb* const bPlus2 = bMinus1 + e;
    Limb* const sum = bPlus2 + e;
    Limb* const v1 = sum + e;
    Limb* const vMinus1 = v1 + w;
    Limb* const v2 = vMinus1 + w;
    Limb* const deeper = v2 + w;

    // Evaluates x0 + x1 t + x2 t^2 at 1, -1 and 2; returns true when the value at -1 is negative.
    const auto evaluate = [&](const Limb* x, Limb* plus1, Limb* minus1, Limb* plus2) {
        sum[k] = addLimbs(sum, x, k, x + 2 * k, s);
        plus1[k] = sum[k] + addLimbs(plus1, sum, k, x + k, k);
        const bool negative = absoluteDifference(minus1, sum, e, x + k, k);
        // x0 + 2 x1 + 4 x2 = 2 (x0 + x1 + x2 + x2) - x0.
        addLimbs(plus2, plus1, e, x + 2 * k, s);
        shiftLimbsLeft(plus2, plus2, e, 1);
        subtractLimbsInPlace(plus2, e, x, k);
        return negative;
    };
    bool negativeMinus1 = evaluate(a, aPlus1, aMinus1, aPlus2);
    if (square) {
        multiplyBalanced(v1, aPlus1, aPlus1, e, deeper);
        multiplyBalanced(vMinus1, aMinus1, aMinus1, e, deeper);
        multiplyBalanced(v2, aPlus2, aPlus2, e, deeper);
        negativeMinus1 = false;
    } else {
        negativeMinus1 ^= evaluate(b, bPlus1, bMinus1, bPlus2);
        multiplyBalanced(v1, aPlus1, bPlus1, e, deeper);
        multiplyBalanced(vMinus1, aMinus1, bMinus1, e, deeper);
        multiplyBalanced(v2, aPlus2, bPlus2, e, deeper);
    }
    Limb* const v0 = r;
    Limb* const vInfinity = r + 4 * k;
    multiplyBalanced(v0, a, b, k, deeper);
    multiplyBalanced(vInfinity, a + 2 * k, square ? a + 2 * k : b + 2 * k, s, deeper);

    // With c(t) = c0 + ... + c4 t^4: r3 = (v2 - v(-1)) / 3 = c1 + c2 + 3 c3 + 5 c4.
    Limb* const r3 = v2;
    if (negativeMinus1) {
        addLimbsInPlace(r3, w, vMinus1, w);
    } else {
        subtractLimbsInPlace(r3, w, vMinus1, w);
    }
    divideExactlyBy3(r3, r3, w);
    // r1 = (v1 - v(-1)) / 2 = c1 + c3.
    Limb* const r1 = vMinus1;
    if (negativeMinus1) {
        addLimbs(r1, v1, w, vMinus1, w);
    } else {
        subtractLimbs(r1, v1, w, vMinus1, w);
    }
    shiftLimbsRight(r1, r1, w, 1);
    // r2 = v1 - r1 - v0 = c2 + c4.
    Limb* const r2 = v1;
    subtractLimbsInPlace(r2, w, r1, w);
    subtractLimbsInPlace(r2, w, v0, 2 * k);
    // c3 = (r3 - r1 - r2) / 2 - 2 c4; c2 = r2 - c4; c1 = r1 - c3.
    subtractLimbsInPlace(r3, w, r1, w);
    subtractLimbsInPlace(r3, w, r2, w);
    shiftLimbsRight(r3, r3, w, 1);
    subtractLimbsInPlace(r3, w, vInfinity, 2 * s);
    subtractLimbsInPlace(r3, w, vInfinity, 2 * s);
    subtractLimbsInPlace(r2, w, vInfinity, 2 * s);
    subtractLimbsInPlace(r1, w, r3, w);

    std::fill(r + 2 * k, r + 4 * k, Limb{0});
    addInto(r + k, 2 * n - k, r1, w);
    addInto(r + 2 * k, 2 * n - 2 * k, r2, w);
    addInto(r + 3 * k, 2 * n - 3 * k, r3, w);
}

void multiplyBalanced(Limb* r, const Limb* a, const Limb* b, std::size_t n, Limb* scratch) {
    const bool square = a == b;
    if (n < (square ? karatsubaSquareThreshold : karatsubaThreshold)) {
        if (square) {
            squareBasecase(r, a, n);
        } else {
            multiplyBasecase(r, a, n, b, n);
        }
    } else if (n < (square ? toom3SquareThreshold : toom3Threshold)) {
        multiplyKaratsuba(r, a, b, n, scratch);
    } else {
        multiplyToom3(r, a, b, n, scratch);
    }
}

std::size_t unbalancedScratch(std::size_t na, std::size_t nb) {
    if (nb < karatsubaThreshold) {
        return 0;
    }
    if (na == nb) {
        return balancedScratch(nb, false);
    }
    const std::size_t rest = na % nb;
    std::size_t inner = balancedScratch(nb, false);
    if (rest != 0) {
        inner = std::max(inner, unbalancedScratch(nb, rest));
    }
    return 2 * nb + inner;
}

// na >= nb. The longer operand is cut into pieces of nb limbs (the last one shorter), each
// multiplied by b as a balanced product and added in.
void multiplyUnbalanced(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                        Limb* scratch) {
    if (nb < karatsubaThreshold) {
        multiplyBasecase(r, a, na, b, nb);
        return;
    }
    if (na == nb) {
        multiplyBalanced(r, a, b, nb, scratch);
        return;
    }
    Limb* const piece = scratch;
    Limb* const deeper = scratch + 2 * nb;
    multiplyBalanced(r, a, b, nb, deeper);
    std::size_t done = nb;
    for (; done + nb <= na; done += nb) {
        multiplyBalanced(piece, a + done, b, nb, deeper);
        // r[done..done+nb-1] holds the previous piece's top half; above it nothing yet.
        std::copy_n(piece + nb, nb, r + done + nb);
        addLimbsInPlace(r + done, 2 * nb, piece, nb);
    }
    const std::size_t rest = na - done;
    if (rest != 0) {
        multiplyUnbalanced(piece, b, nb, a + done, rest, deeper);
        std::fill(r + done + nb, r + na + nb, Limb{0});
        addLimbsInPlace(r + done, na + nb - done, piece, nb + rest);
    }
}

} // namespace

void multiplyLimbs(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                   Cancellation cancel) {
    if (a == b && na == nb) {
        squareLimbs(r, a, na, cancel);
        return;
    }
    if (na < nb) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    if (nb < karatsubaThreshold) {
        multiplyBasecase(r, a, na, b, nb);
        return;
    }
    if (nb >= transformThreshold) {
        multiplyByTransform(r, a, na, b, nb, cancel);
        return;
    }
    const std::unique_ptr<Limb[]> scratch(new Limb[unbalancedScratch(na, nb) + 1]);
    multiplyUnbalanced(r, a, na, b, nb, scratch.get());
}

void squareLimbs(Limb* r, const Limb* a, std::size_t n, Cancellation cancel) {
    if (n < karatsubaSquareThreshold) {
        squareBasecase(r, a, n);
        return;
    }
    if (n >= transformSquareThreshold) {
        multiplyByTransform(r, a, n, a, n, cancel);
        return;
    }
    const std::unique_ptr<Limb[]> scratch(new Limb[balancedScratch(n, true) + 1]);
    multiplyBalanced(r, a, a, n, scratch.get());
}

} // namespace bignum::detail

namespace bignum::detail {

void multiplyLimbsInPieces(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                           std::size_t piece, Limb* temp, Cancellation cancel) {
    if (na <= piece && nb <= piece) {
        stopIfCancelled(cancel);
        multiplyLimbs(r, a, na, b, nb, cancel);
        return;
    }
    std::fill_n(r, na + nb, Limb{0});
    for (std::size_t i = 0; i < na; i += piece) {
        const std::size_t ai = std::min(piece, na - i);
        for (std::size_t j = 0; j < nb; j += piece) {
            stopIfCancelled(cancel);
            const std::size_t bj = std::min(piece, nb - j);
            multiplyLimbs(temp, a + i, ai, b + j, bj, cancel);
            addLimbsInPlace(r + i + j, na + nb - i - j, temp, ai + bj);
        }
    }
}

} // namespace bignum::detail
