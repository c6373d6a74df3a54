#include "bignum/detail/ReciprocalDivision.h"
#include "bignum/detail/MultiplicationThresholds.h"
#include "bignum/detail/NumberTheoreticTransform.h"
#include "bignum/detail/Wide.h"

#include <algorithm>
#include <cassert>
#include <memory>

namespace bignum::detail {

namespace {

inline std::size_t pieceScratchLimbs(std::size_t n, std::size_t piece) noexcept {
    return n > piece ? 2 * piece : 0;
}

// r[0..na+nb-1] := a * b with no single product beyond `piece` by `piece` limbs; `temp` has
// pieceScratchLimbs limbs for the longer operand.
void multiplyInPieces(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                      Limb* temp, std::size_t piece, Cancellation cancel) {
    multiplyLimbsInPieces(r, a, na, b, nb, piece, temp, cancel);
}

// w[0..n-1] := floor((B^2n - 1 - d B^n) / d), with w[n] = 1 and w[n + 1] = 0: the exact
// reciprocal with its leading one, by one Knuth division. The dividend's top half, B^n - 1 - d,
// is below d because d >= B^n / 2. Scratch: 2n limbs.
void knuthReciprocal(Limb* w, const Limb* d, std::size_t n, Limb* scratch) {
    Limb* const u = scratch;
    for (std::size_t i = 0; i < n; ++i) {
        u[i] = ~Limb{0};
        u[n + i] = ~d[i];
    }
    divideLimbsNormalised(u, 2 * n, d, n, LimbDivisor(d[n - 1]));
    std::copy_n(u + n, n, w);
    w[n] = 1;
    w[n + 1] = 0;
}

// The shape of d V modulo B^L - 1 for the Newton step's residual, L >= n + 2, or a length of 0
// where the whole product is as fast or its pieces are bounded. The residual is below about
// 2 B^n while d V has about 1.5 n limbs: the cyclic product skips the third that cancels.
// KernelBench's 2n / n division against mpn_tdiv_qr, whole product / cyclic: 7,000 limbs
// 2.39-2.43 / 2.25, 10,000 2.09-2.13 / 1.88, 100,000 2.12-2.15 / 2.06.
CyclicShape residualShape(std::size_t n, std::size_t vn, std::size_t piece) noexcept {
    if (piece != wholeProducts || vn < transformThreshold) {
        return CyclicShape{0, 0};
    }
    const CyclicShape shape = cyclicShape(n, vn, n + 2);
    return shape.limbs < n + vn && shape.length < transformLength(n, vn) ? shape
                                                                          : CyclicShape{0, 0};
}

// v, e and p below take at most 3n + 12 limbs; the pieces' temporary follows at 3n + 32.
std::size_t approximateScratchLimbs(std::size_t n, std::size_t piece) noexcept {
    return 3 * n + 32 + pieceScratchLimbs(n, piece);
}

// w[0..n+1] := W within a few units of B^2n / d, by Newton's iteration. Let h = n / 2 + 1 and
// l = n - h, and V the approximation for d's top h limbs: V B^l approximates B^2n / d with a
// relative error of about B^-h. One Newton step W = V B^l + V (B^(n+h) - d V) / B^2h squares that
// error; as 2h exceeds n by a limb, the squared error stays below one unit and W is off only by
// the truncations, so the errors do not grow from level to level.
void approximateReciprocal(Limb* w, const Limb* d, std::size_t n, Limb* scratch, std::size_t piece,
                           Cancellation cancel) {
    if (n <= reciprocalBaseLimbs) {
        knuthReciprocal(w, d, n, scratch);
        return;
    }
    const std::size_t h = n / 2 + 1;
    const std::size_t l = n - h;
    Limb* const v = scratch; // h + 2 limbs
    approximateReciprocal(v, d + l, h, v + h + 2, piece, cancel);
    const std::size_t vn = significantLimbs(v, h + 2);

    // e := |B^(n+h) - d V|, which is below about 2 B^n.
    Limb* const e = v + h + 2;                   // n + h + 2 limbs
    Limb* const temp = e + 3 * n + 32 - (h + 2); // past p, see approximateScratchLimbs
    const std::size_t tn = n + vn;
    const std::size_t top = n + h;
    const CyclicShape cyclic = residualShape(n, vn, piece);
    bool tooLarge;
    std::size_t en;
    if (cyclic.length != 0) {
        tooLarge = cyclicResidual(e, d, n, v, vn, top, cyclic.limbs, cancel);
        en = significantLimbs(e, n + 1);
    } else {
        multiplyInPieces(e, d, n, v, vn, temp, piece, cancel);
        // V may fall a few units below B^h when d's top limbs are all ones; d V then has fewer
        // limbs than B^(n+h).
        std::fill(e + tn, e + std::max(tn, top), Limb{0});
        tooLarge = tn > top && significantLimbs(e + top, tn - top) != 0;
        if (tooLarge) {
            decrementLimbs(e + top, tn - top, 1);
        } else {
            // Two's complement of the low n + h limbs; d V is not zero, so nothing wraps.
            for (std::size_t i = 0; i < top; ++i) {
                e[i] = ~e[i];
            }
            incrementLimbs(e, top, 1);
        }
        en = significantLimbs(e, tooLarge ? tn : top);
    }
    // V is within a few units of B^2h / d_top, so |e| < (2 + a few) B^n; the scratch relies on it.
    assert(en <= n + 1);

    std::fill_n(w, n + 2, Limb{0});
    std::copy_n(v, vn, w + l);
    // The correction V e / B^2h without e's low h - 2 limbs: together they add less than
    // V B^(h-2) / B^2h < 1 / B to it. That halves the product's size.
    const std::size_t dropped = h - 2;
    if (en > dropped) {
        Limb* const p = e + n + h + 2; // at most n + 6 limbs
        multiplyInPieces(p, v, vn, e + dropped, en - dropped, temp, piece, cancel);
        const std::size_t pn = vn + en - dropped;
        const std::size_t shift = 2 * h - dropped;
        if (pn > shift) {
            if (tooLarge) {
                subtractLimbsInPlace(w, n + 2, p + shift, pn - shift);
            } else {
                addLimbsInPlace(w, n + 2, p + shift, pn - shift);
            }
        }
    }
}

// The approximation as an n-limb X, clamped to [0, B^n - 1] where it strays beyond (the exact
// value lies inside).
void newtonReciprocal(Limb* inv, const Limb* d, std::size_t n, Limb* scratch, std::size_t piece,
                      Cancellation cancel) {
    Limb* const w = scratch; // n + 2 limbs
    approximateReciprocal(w, d, n, w + n + 2, piece, cancel);
    if (w[n + 1] != 0 || w[n] > 1) {
        std::fill_n(inv, n, ~Limb{0});
    } else if (w[n] == 0) {
        std::fill_n(inv, n, Limb{0});
    } else {
        std::copy_n(w, n, inv);
    }
}

// Quotient of fewer limbs than half the divisor: estimated from the divisor's top qn + 1 limbs
// and the dividend's matching top, then corrected against the whole divisor. As with Knuth's
// two-limb estimate, a normalised divisor keeps the estimate at most two above the quotient.
void divideShortQuotient(Limb* u, std::size_t ulen, const Limb* d, std::size_t n) {
    const std::size_t qn = ulen - n;
    const std::size_t dropped = n - qn - 1;
    const std::size_t tn = ulen - dropped; // 2 qn + 1
    std::unique_ptr<Limb[]> scratch(new Limb[tn + qn + ulen]);
    Limb* const truncated = scratch.get();
    Limb* const q = truncated + tn;
    Limb* const product = q + qn;

    std::copy_n(u + dropped, tn, truncated);
    const Limb* const dTop = d + dropped;
    if (compareLimbs(truncated + qn, dTop, qn + 1) >= 0) {
        // The tops are equal (u's top n limbs are below d): the largest quotient of qn limbs.
        std::fill_n(q, qn, ~Limb{0});
    } else {
        divideLimbsLong(truncated, tn, dTop, qn + 1);
        std::copy_n(truncated + qn + 1, qn, q);
    }

    multiplyLimbs(product, q, qn, d, n);
    while (compareLimbs(product, u, ulen) > 0) {
        subtractLimbsInPlace(product, ulen, d, n);
        decrementLimbs(q, qn, 1);
    }
    subtractLimbsInPlace(u, ulen, product, ulen);
    std::copy_n(q, qn, u + n);
}

// Knuth's division of u[0..n+m-1] by d with the quotient copied out to q[0..m-1].
void divideByKnuth(Limb* u, const Limb* d, std::size_t n, std::size_t m, Limb* q) {
    divideLimbsNormalised(u, n + m, d, n, LimbDivisor(d[n - 1]));
    std::copy_n(u + n, m, q);
}

// Recursive division (Burnikel and Ziegler; Brent and Zimmermann's RecursiveDivRem): u[0..n+m-1]
// by d[0..n-1] for m <= n, u's top n limbs below d; q[0..m-1] := the quotient, u[0..n-1] := the
// remainder, u[n..n+m-1] is left undefined. The quotient's high half comes from dividing u's top
// by d's top n - k limbs d1 (k = m / 2), which is never below the true half and at most two
// above it; the product of that half with d's low k limbs d0 then corrects it, and the same again
// for the low half. Costs two products of about m / 2 by m / 2 limbs per level instead of Knuth's
// n m. Scratch: m limbs.
void divideRecursive(Limb* u, const Limb* d, std::size_t n, std::size_t m, Limb* q,
                     Limb* scratch) {
    if (m < recursiveDivisionLimbs) {
        divideByKnuth(u, d, n, m, q);
        return;
    }
    const std::size_t k = m / 2;
    const std::size_t mh = m - k;
    const Limb* const d1 = d + k;
    const std::size_t n1 = n - k;
    // A top equal to d1 would ask for a quotient half beyond mh limbs: rare enough to leave to
    // Knuth's algorithm, which clamps its estimates.
    if (compareLimbs(u + 2 * k + mh, d1, n1) >= 0) {
        divideByKnuth(u, d, n, m, q);
        return;
    }
    // The high half: u[2k..n+m-1] / d1, then u[0..n+k-1] -= q1 d0 B^k.
    divideRecursive(u + 2 * k, d1, n1, mh, q + k, scratch);
    multiplyLimbs(scratch, q + k, mh, d, k);
    Limb borrow = subtractLimbsInPlace(u + k, n, scratch, m);
    while (borrow != 0) {
        borrow -= addLimbsInPlace(u + k, n, d, n);
        decrementLimbs(q + k, mh, 1);
    }
    // The low half from u[0..n+k-1], whose top n limbs are now below d.
    if (compareLimbs(u + 2 * k, d1, n1) >= 0) {
        Limb* const top = u + n; // Knuth's quotient lands here; q's high half lies elsewhere
        divideLimbsNormalised(u, n + k, d, n, LimbDivisor(d[n - 1]));
        std::copy_n(top, k, q);
        return;
    }
    divideRecursive(u + k, d1, n1, k, q, scratch);
    multiplyLimbs(scratch, q, k, d, k);
    borrow = subtractLimbsInPlace(u, n, scratch, 2 * k);
    while (borrow != 0) {
        borrow -= addLimbsInPlace(u, n, d, n);
        decrementLimbs(q, m, 1);
    }
}

// The contract of divideLimbsNormalised by recursive division, the quotient n limbs at a time
// from the top (a window of n + c limbs whose top n limbs are the previous remainder).
void divideLimbsRecursively(Limb* u, std::size_t ulen, const Limb* d, std::size_t n) {
    const std::unique_ptr<Limb[]> scratch(new Limb[2 * n]);
    Limb* const q = scratch.get() + n;
    std::size_t remaining = ulen - n;
    while (remaining > 0) {
        const std::size_t c = std::min(remaining, n);
        remaining -= c;
        Limb* const w = u + remaining;
        divideRecursive(w, d, n, c, q, scratch.get());
        std::copy_n(q, c, w + n);
    }
}

// The shape of the products q d modulo B^L - 1 that give the remainders of c-limb quotient
// chunks by an n-limb divisor, or a length of 0 where the whole product is as fast or its pieces
// are bounded.
CyclicShape remainderShape(std::size_t n, std::size_t c, std::size_t piece) noexcept {
    if (piece != wholeProducts || std::min(n, c) < transformThreshold) {
        return CyclicShape{0, 0};
    }
    const CyclicShape shape = cyclicShape(c, n, n + 2);
    return shape.limbs < n + c && shape.length < transformLength(c, n) ? shape
                                                                        : CyclicShape{0, 0};
}

// w[0..n+c-1] -= q d for c-limb q and n-limb d whose difference lies within (-B^(n+1),
// B^(n+1)), from q d modulo B^L - 1 (L = limbs, n + 2 <= L < n + c): w's low n + 1 limbs get the
// difference in two's complement, sign-extended over all n + c, and its sign is returned as a
// borrow: what subtracting the whole product leaves. `product` has room for L limbs.
Limb subtractCyclicProduct(Limb* w, std::size_t n, const Limb* q, std::size_t c, const Limb* d,
                           std::size_t limbs, Limb* product, Cancellation cancel) {
    multiplyCyclic(product, q, c, d, n, limbs, cancel);
    // w modulo B^L - 1: its limbs from L on wrap round to the bottom; then minus the product,
    // a borrow out of the top taken from the bottom again. R is w - q d modulo B^L - 1, in
    // [0, B^L - 1].
    Limb* const r = product;
    const Limb borrow = subtractLimbs(r, w, limbs, r, limbs);
    Limb carry = addLimbsInPlace(r, limbs, w + limbs, n + c - limbs);
    if (carry > borrow) {
        incrementLimbs(r, limbs, 1);
    } else if (borrow > carry) {
        decrementLimbs(r, limbs, 1);
    }
    // R's limbs above n + 1 are all zeros for a difference >= 0 and all ones for one below 0
    // (R = B^L - 1 + difference), unless R is B^L - 1 itself, which is 0.
    const bool topOnes =
        std::all_of(r + n + 1, r + limbs, [](Limb x) { return x == ~Limb{0}; });
    bool negative = false;
    if (topOnes) {
        // The low n + 1 limbs of R + 1 = difference + B^L: the difference in two's complement.
        negative = incrementLimbs(r, n + 1, 1) == 0;
    } else {
        assert(std::all_of(r + n + 1, r + limbs, [](Limb x) { return x == 0; }));
    }
    std::copy_n(r, n + 1, w);
    std::fill(w + n + 1, w + n + c, negative ? ~Limb{0} : Limb{0});
    return negative ? 1 : 0;
}

} // namespace

bool cyclicResidual(Limb* e, const Limb* d, std::size_t n, const Limb* v, std::size_t vn,
                    std::size_t top, std::size_t limbs, Cancellation cancel) {
    multiplyCyclic(e, d, n, v, vn, limbs, cancel);
    // B^top is B^(top - L) modulo B^L - 1. A borrow out of the top wraps round as B^L = 1: the
    // value was below B^k, so one less stays within [0, B^L - 1).
    const std::size_t k = top >= limbs ? top - limbs : top;
    if (decrementLimbs(e + k, limbs - k, 1) != 0) {
        decrementLimbs(e, limbs, 1);
    }
    const bool larger = e[limbs - 1] == 0;
    assert(std::all_of(e + n + 1, e + limbs, [&](Limb x) { return x == e[limbs - 1]; }));
    if (!larger) {
        for (std::size_t i = 0; i <= n; ++i) {
            e[i] = ~e[i];
        }
    }
    return larger;
}

std::size_t reciprocalScratchLimbs(std::size_t n, std::size_t piece) noexcept {
    return n + 2 + approximateScratchLimbs(n, piece);
}

void reciprocalLimbs(Limb* inv, const Limb* d, std::size_t n, Limb* scratch, std::size_t piece,
                     Cancellation cancel) {
    if (n == 1) {
        inv[0] = static_cast<Limb>(((static_cast<Wide>(~d[0]) << 64) | ~Limb{0}) / d[0]);
        return;
    }
    if (n <= reciprocalBaseLimbs) {
        knuthReciprocal(scratch, d, n, scratch + n + 2);
        std::copy_n(scratch, n, inv);
        return;
    }
    newtonReciprocal(inv, d, n, scratch, piece, cancel);
}

std::size_t extendedReciprocalScratchLimbs(std::size_t m, std::size_t n,
                                           std::size_t piece) noexcept {
    return (m > n ? m : 0) + reciprocalScratchLimbs(m, piece);
}

void extendedReciprocalLimbs(Limb* inv, std::size_t m, const Limb* d, std::size_t n, Limb* scratch,
                             std::size_t piece, Cancellation cancel) {
    assert(m >= n);
    if (m == n) {
        reciprocalLimbs(inv, d, n, scratch, piece, cancel);
        return;
    }
    Limb* const extended = scratch;
    std::fill_n(extended, m - n, Limb{0});
    std::copy_n(d, n, extended + (m - n));
    reciprocalLimbs(inv, extended, m, extended + m, piece, cancel);
}

std::size_t reciprocalDivisionScratchLimbs(std::size_t n, std::size_t piece) noexcept {
    return 3 * n + pieceScratchLimbs(n, piece);
}

void divideLimbsByReciprocal(Limb* u, std::size_t ulen, const Limb* d, std::size_t n,
                             const Limb* inv, std::size_t m, Limb* scratch, std::size_t piece,
                             Cancellation cancel) {
    assert(m >= n);
    Limb* const product = scratch;   // 2m limbs
    Limb* const q = scratch + 2 * m; // m limbs
    Limb* const temp = q + m;
    // Schoolbook division with digits of up to m limbs: each window of n + c limbs has its top n
    // limbs below d (the previous window's remainder) and yields c quotient limbs.
    std::size_t remaining = ulen - n;
    while (remaining > 0) {
        const std::size_t c = std::min(remaining, m);
        remaining -= c;
        Limb* const w = u + remaining;
        Limb* const wTop = w + n; // floor(w / B^n), c limbs

        // B^m + X is within a few units of B^(m+n) / d, so q = floor(wTop (B^m + X) / B^m) is
        // off floor(w / d) by at most those units and the three that dropping w's low n limbs
        // and the floors cost (wTop < B^c <= B^m; w's low limbs add less than B^n / d <= 2).
        // Above B^c - 1 it is clamped (the quotient fits c limbs).
        multiplyInPieces(product, wTop, c, inv, m, temp, piece, cancel);
        if (addLimbs(q, wTop, c, product + m, c) != 0) {
            std::fill_n(q, c, ~Limb{0});
        }

        // w -= q d. Too large a q leaves w negative: add d back until it is not.
        const CyclicShape cyclic = remainderShape(n, c, piece);
        Limb borrow;
        if (cyclic.length != 0) {
            borrow = subtractCyclicProduct(w, n, q, c, d, cyclic.limbs, product, cancel);
        } else {
            multiplyInPieces(product, q, c, d, n, temp, piece, cancel);
            borrow = subtractLimbsInPlace(w, n + c, product, n + c);
        }
        while (borrow != 0) {
            borrow -= addLimbsInPlace(w, n + c, d, n);
            decrementLimbs(q, c, 1);
        }
        // Too small a q leaves a remainder of a few d, in n + 1 limbs.
        while (w[n] != 0 || compareLimbs(w, d, n) >= 0) {
            subtractLimbsInPlace(w, n + 1, d, n);
            incrementLimbs(q, c, 1);
        }
        std::copy_n(q, c, wTop);
    }
}

void divideLimbsByReciprocal(Limb* u, std::size_t ulen, const Limb* d, std::size_t n,
                             const Limb* inv, Limb* scratch, std::size_t piece,
                             Cancellation cancel) {
    divideLimbsByReciprocal(u, ulen, d, n, inv, n, scratch, piece, cancel);
}

void divideLimbsLong(Limb* u, std::size_t ulen, const Limb* d, std::size_t n) {
    const std::size_t qn = ulen - n;
    if (n < reciprocalDivisionLimbs || qn < reciprocalDivisionLimbs) {
        if (n >= recursiveDivisionLimbs && qn >= recursiveDivisionLimbs) {
            divideLimbsRecursively(u, ulen, d, n);
        } else {
            divideLimbsNormalised(u, ulen, d, n, LimbDivisor(d[n - 1]));
        }
        return;
    }
    if (2 * qn < n) {
        divideShortQuotient(u, ulen, d, n);
        return;
    }
    const std::size_t scratchLimbs =
        std::max(reciprocalScratchLimbs(n), reciprocalDivisionScratchLimbs(n));
    std::unique_ptr<Limb[]> scratch(new Limb[n + scratchLimbs]);
    Limb* const inv = scratch.get();
    reciprocalLimbs(inv, d, n, inv + n);
    divideLimbsByReciprocal(u, ulen, d, n, inv, inv + n);
}

} // namespace bignum::detail
