#include "bignum/detail/NumberTheoreticTransform.h"
#include "bignum/detail/Wide.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <memory>
#include <numeric>

// Each prime p has 2^32 | p - 1 and 3 | p - 1, so it has roots of unity for every length 2^k
// and 3 2^k that a product of at most 2^30 limbs needs, and 2^64 < 5 p. Three of them multiply
// to more than 2^185; the operands are cut into coefficients of c bits, c chosen per call so
// that every convolution coefficient stays below that (coefficientBits).
//
// Values are kept lazily in [0, 2p) (the inverse transform's in [0, 4p)): a Montgomery product
// of any x < 2^64 with y < p (or x y < 2^64 p) lands there without a final subtraction, and
// 4p < 2^64 leaves room for the butterflies' sums. Twiddle factors are stored in Montgomery form
// (w 2^64 mod p), so that a Montgomery product by them is an ordinary product by w.

namespace bignum::detail {

namespace {

struct PrimeField {
    Limb p;
    Limb twoP;
    Limb inverse; // p^-1 modulo 2^64

    explicit PrimeField(Limb prime) : p(prime), twoP(2 * prime), inverse(1) {
        // Newton's iteration doubles the correct low bits each step: 1, 2, 4, ... 64.
        for (int i = 0; i < 6; ++i) {
            inverse *= 2 - prime * inverse;
        }
    }

    // x y 2^-64 modulo p, in [0, 2p), for x y < 2^64 p.
    Limb montgomery(Limb x, Limb y) const noexcept {
        const Wide t = static_cast<Wide>(x) * y;
        const Limb m = low(t) * inverse;
        return high(t) - high(static_cast<Wide>(m) * p) + p;
    }
    // x - p where x >= p: as the minimum (x - p wraps round above x when x < p), branch-free.
    Limb reduceOnce(Limb x) const noexcept { return std::min(x, x - p); }
    // Slow but exact, for the few constants of a call.
    Limb multiply(Limb x, Limb y) const noexcept {
        return static_cast<Limb>(static_cast<Wide>(x) * y % p);
    }
    // x^e for x < p, by Montgomery products: with the remainder operator's 128-bit division
    // at each step, the thousand steps of a call's powers took 3.5 us, 3 % of a product of
    // 700 limbs and 1 % of one of 3,000.
    Limb power(Limb x, Limb e) const noexcept {
        Limb result = toMontgomery(1);
        Limb base = toMontgomery(x);
        for (; e != 0; e >>= 1) {
            if (e & 1) {
                result = reduceOnce(montgomery(result, base));
            }
            base = reduceOnce(montgomery(base, base));
        }
        return reduceOnce(montgomery(result, 1));
    }
    // x 2^64 modulo p: the Montgomery form of x < p.
    Limb toMontgomery(Limb x) const noexcept {
        return static_cast<Limb>((static_cast<Wide>(x) << 64) % p);
    }
};

struct PrimeChoice {
    Limb p;
    Limb generator; // of the multiplicative group
};
// Decreasing, and within a factor 2 of each other (the recombination counts on it).
constexpr PrimeChoice primes[3] = {
    {4611685692009873409u, 19}, // 0x3fffffb400000001
    {4611685318347718657u, 5},  // 0x3fffff5d00000001
    {4611685125074190337u, 5},  // 0x3fffff3000000001
};

// The levels from here down run block by block, each block staying in the L2 cache: 2^13
// values, or 3 2^12 for the lengths 3 2^k (blocks of 2^12 to 2^15 measured alike).
constexpr std::size_t cacheBlock = std::size_t{1} << 13;

// The twiddle factors of a transform of length n = 2^k or 3 2^k, in Montgomery form: for each
// half length h = n/2, n/4, ... down to 1 or 3, level(h)[j] = w_(2h)^j, j < h. The top level,
// half of them, lives apart (in the product's own output, unused until the end). The inverse
// transform reads the same tables: w^-j = -w^(h - j), since w^h = -1 for w of order 2h.
struct Twiddles {
    const Limb* top;  // w_n^j
    const Limb* rest; // rest[h + j] for h < n/2
    std::size_t half; // n/2

    const Limb* level(std::size_t h) const noexcept { return h == half ? top : rest + h; }
};

Twiddles fillTwiddles(Limb* top, Limb* rest, std::size_t n, Limb root, const PrimeField& field) {
    const PrimeField f = field;
    const std::size_t half = n / 2;
    // Eight interleaved chains of products by root^8, so that the products do not wait on each
    // other.
    constexpr std::size_t chains = 8;
    const Limb step = f.toMontgomery(root);
    top[0] = f.toMontgomery(1);
    for (std::size_t j = 1; j < std::min(half, chains); ++j) {
        top[j] = f.reduceOnce(f.montgomery(top[j - 1], step));
    }
    const Limb stride = f.toMontgomery(f.power(root, chains));
    for (std::size_t j = chains; j < half; ++j) {
        top[j] = f.reduceOnce(f.montgomery(top[j - chains], stride));
    }
    const Twiddles twiddles{top, rest, half};
    const std::size_t base = n % 3 == 0 ? 3 : 1;
    for (std::size_t h = half / 2; h >= base; h /= 2) {
        const Limb* const above = twiddles.level(2 * h);
        for (std::size_t j = 0; j < h; ++j) {
            rest[h + j] = above[2 * j];
        }
    }
    return twiddles;
}

// x mod 2p for x < 4p. The minimum with x - 2p, which wraps round above x when x < 2p, keeps the
// compiler from a branch: g++ 12 turned the conditional form into jumps in the fused levels,
// which then mispredicted on every other value (the inverse transform twice as slow).
inline Limb reduceTwoP(Limb x, Limb twoP) noexcept {
    return std::min(x, x - twoP);
}

// The forward butterflies take values in [0, 2p) and give values in [0, 2p). A difference is
// formed as x - y + 2p in (0, 4p), below 2^64 since p < 2^62, and goes straight into a
// Montgomery product by a twiddle below p (x y < 4p^2 < 2^64 p), which lands in [0, 2p); sums
// take one conditional subtraction of 2p.

// One decimation-in-frequency level of half length h over x[0..len-1].
inline void forwardLevel(Limb* x, std::size_t len, std::size_t h, const Limb* twiddles,
                         const PrimeField& field) {
    // twiddles[j] = w_(2h)^j.
    // A local copy, here and in the other levels below: stores through Limb pointers could
    // alias the referenced fields and force reloads in the loop.
    const PrimeField f = field;
    const Limb twoP = f.twoP;
    for (std::size_t start = 0; start < len; start += 2 * h) {
        Limb* const u = x + start;
        Limb* const v = u + h;
        for (std::size_t j = 0; j < h; ++j) {
            const Limb a = u[j];
            const Limb b = v[j];
            u[j] = reduceTwoP(a + b, twoP);
            v[j] = f.montgomery(a - b + twoP, twiddles[j]);
        }
    }
}

// Two decimation-in-frequency levels at once, half lengths 2q and q, over groups of four
// values q apart: the same butterflies as two forwardLevel passes, with half the loads and
// stores. The group at j = 0 has the twiddles 1, 1 and w_4, so it takes one product of four.
inline void forwardTwoLevels(Limb* x, std::size_t len, std::size_t q, const Limb* outer,
                             const Limb* inner, const PrimeField& field) {
    // outer[j] = w_(4q)^j, inner[j] = w_(2q)^j = w_(4q)^(2j).
    const PrimeField f = field;
    const Limb twoP = f.twoP;
    for (std::size_t start = 0; start < len; start += 4 * q) {
        Limb* const x0 = x + start;
        Limb* const x1 = x0 + q;
        Limb* const x2 = x1 + q;
        Limb* const x3 = x2 + q;
        {
            const Limb a0 = reduceTwoP(x0[0] + x2[0], twoP);
            const Limb a2 = reduceTwoP(x0[0] - x2[0] + twoP, twoP);
            const Limb a1 = reduceTwoP(x1[0] + x3[0], twoP);
            const Limb a3 = f.montgomery(x1[0] - x3[0] + twoP, outer[q]);
            x0[0] = reduceTwoP(a0 + a1, twoP);
            x1[0] = reduceTwoP(a0 - a1 + twoP, twoP);
            x2[0] = reduceTwoP(a2 + a3, twoP);
            x3[0] = reduceTwoP(a2 - a3 + twoP, twoP);
        }
        for (std::size_t j = 1; j < q; ++j) {
            const Limb y0 = x0[j], y1 = x1[j], y2 = x2[j], y3 = x3[j];
            const Limb a0 = reduceTwoP(y0 + y2, twoP);
            const Limb a2 = f.montgomery(y0 - y2 + twoP, outer[j]);
            const Limb a1 = reduceTwoP(y1 + y3, twoP);
            const Limb a3 = f.montgomery(y1 - y3 + twoP, outer[j + q]);
            const Limb w = inner[j];
            x0[j] = reduceTwoP(a0 + a1, twoP);
            x1[j] = f.montgomery(a0 - a1 + twoP, w);
            x2[j] = reduceTwoP(a2 + a3, twoP);
            x3[j] = f.montgomery(a2 - a3 + twoP, w);
        }
    }
}

// The inverse levels keep their values lazily in [0, 4p) instead: each butterfly reduces its
// upper input once into [0, 2p), adds or subtracts a product t in [0, 2p) (a product takes a
// factor below 4p, as above) and leaves the two results unreduced, a + t < 4p and
// a - t + 2p in (0, 4p). One conditional subtraction a butterfly instead of two: the inverse
// transform 10 % faster, products of 10^4 / 10^5 limbs 0.90 / 1.21 of GMP's time against 0.93
// / 1.28, squares of 10^5 1.31-1.34 against 1.34-1.36.

// One decimation-in-time level, the inverse of forwardLevel: its twiddle w^-j is -w^(h - j),
// so the product by w^(h - j) enters the butterfly with the opposite sign; w^0 = 1 needs none.
inline void inverseLevel(Limb* x, std::size_t len, std::size_t h, const Limb* twiddles,
                         const PrimeField& field) {
    const PrimeField f = field;
    const Limb twoP = f.twoP;
    const Limb* const mirror = twiddles + h; // mirror[-j] = w_(2h)^(h - j)
    for (std::size_t start = 0; start < len; start += 2 * h) {
        Limb* const u = x + start;
        Limb* const v = u + h;
        {
            const Limb a = reduceTwoP(u[0], twoP);
            const Limb t = reduceTwoP(v[0], twoP);
            u[0] = a + t;
            v[0] = a - t + twoP;
        }
        for (std::size_t j = 1; j < h; ++j) {
            const Limb a = reduceTwoP(u[j], twoP);
            const Limb t = f.montgomery(v[j], *(mirror - j)); // -(v w^-j)
            u[j] = a - t + twoP;
            v[j] = a + t;
        }
    }
}

// Two decimation-in-time levels at once, half lengths q and 2q, the inverse of
// forwardTwoLevels; the twiddles' signs as in inverseLevel.
inline void inverseTwoLevels(Limb* x, std::size_t len, std::size_t q, const Limb* innerLevel,
                             const Limb* outerLevel, const PrimeField& field) {
    const PrimeField f = field;
    const Limb twoP = f.twoP;
    const Limb* const inner = innerLevel + q;     // inner[-j] = w_(2q)^(q - j)
    const Limb* const outer = outerLevel + 2 * q; // outer[-j] = w_(4q)^(2q - j)
    for (std::size_t start = 0; start < len; start += 4 * q) {
        Limb* const x0 = x + start;
        Limb* const x1 = x0 + q;
        Limb* const x2 = x1 + q;
        Limb* const x3 = x2 + q;
        {
            // Twiddles 1, 1 and w_4^-1 = -w_4.
            const Limb y0 = reduceTwoP(x0[0], twoP), y1 = reduceTwoP(x1[0], twoP);
            const Limb y2 = reduceTwoP(x2[0], twoP), y3 = reduceTwoP(x3[0], twoP);
            const Limb b0 = reduceTwoP(y0 + y1, twoP);
            const Limb b1 = reduceTwoP(y0 - y1 + twoP, twoP);
            const Limb b2 = reduceTwoP(y2 + y3, twoP);
            const Limb t = f.montgomery(y2 - y3 + twoP, *(outer - q));
            x0[0] = b0 + b2;
            x2[0] = b0 - b2 + twoP;
            x1[0] = b1 - t + twoP;
            x3[0] = b1 + t;
        }
        for (std::size_t j = 1; j < q; ++j) {
            const Limb w = *(inner - j);
            const Limb y0 = reduceTwoP(x0[j], twoP);
            const Limb t1 = f.montgomery(x1[j], w);
            const Limb y2 = reduceTwoP(x2[j], twoP);
            const Limb t3 = f.montgomery(x3[j], w);
            const Limb b0 = reduceTwoP(y0 - t1 + twoP, twoP);
            const Limb b1 = reduceTwoP(y0 + t1, twoP);
            const Limb t2 = f.montgomery(y2 - t3 + twoP, *(outer - j));
            const Limb t4 = f.montgomery(y2 + t3, *(outer - j - q));
            x0[j] = b0 - t2 + twoP;
            x2[j] = b0 + t2;
            x1[j] = b1 - t4 + twoP;
            x3[j] = b1 + t4;
        }
    }
}

// The top level and the top two levels of forwardLevel and forwardTwoLevels over x[0..2h-1]
// or x[0..4q-1] whose upper half is zero and not even stored: the operands' coefficients fill
// less than half a product's transform, so the loads of zeros, their sums and the zeroing
// itself go (products of 10^4 to 10^5 limbs 2-4 % faster).
inline void forwardTopLevelOverZeros(Limb* x, std::size_t h, const Limb* twiddles,
                                     const PrimeField& field) {
    const PrimeField f = field;
    Limb* const v = x + h;
    for (std::size_t j = 0; j < h; ++j) {
        v[j] = f.montgomery(x[j], twiddles[j]);
    }
}

inline void forwardTopTwoLevelsOverZeros(Limb* x, std::size_t q, const Limb* outer,
                                         const Limb* inner, const PrimeField& field) {
    const PrimeField f = field;
    const Limb twoP = f.twoP;
    Limb* const x0 = x;
    Limb* const x1 = x0 + q;
    Limb* const x2 = x1 + q;
    Limb* const x3 = x2 + q;
    for (std::size_t j = 0; j < q; ++j) {
        const Limb a0 = x0[j], a1 = x1[j];
        const Limb a2 = f.montgomery(a0, outer[j]);
        const Limb a3 = f.montgomery(a1, outer[j + q]);
        const Limb w = inner[j];
        x0[j] = reduceTwoP(a0 + a1, twoP);
        x1[j] = f.montgomery(a0 - a1 + twoP, w);
        x2[j] = reduceTwoP(a2 + a3, twoP);
        x3[j] = f.montgomery(a2 - a3 + twoP, w);
    }
}

// The last two forward levels (half lengths 2 and 1) over groups of four: their twiddles
// are 1 except one fourth root of unity, so three of the four butterflies need no product.
void forwardLastTwoLevels(Limb* x, std::size_t len, Limb fourthRoot, const PrimeField& field) {
    const PrimeField f = field;
    const Limb twoP = f.twoP;
    for (std::size_t i = 0; i < len; i += 4) {
        const Limb x0 = x[i], x1 = x[i + 1], x2 = x[i + 2], x3 = x[i + 3];
        const Limb a0 = reduceTwoP(x0 + x2, twoP);
        const Limb a2 = reduceTwoP(x0 - x2 + twoP, twoP);
        const Limb a1 = reduceTwoP(x1 + x3, twoP);
        const Limb a3 = f.montgomery(x1 - x3 + twoP, fourthRoot);
        x[i] = reduceTwoP(a0 + a1, twoP);
        x[i + 1] = reduceTwoP(a0 - a1 + twoP, twoP);
        x[i + 2] = reduceTwoP(a2 + a3, twoP);
        x[i + 3] = reduceTwoP(a2 - a3 + twoP, twoP);
    }
}

// The first two inverse levels (half lengths 1 and 2), likewise, from values in [0, 2p) (the
// pointwise products) to values in [0, 4p); w_4^-1 = -w_4 turns the signs of the one product.
void inverseFirstTwoLevels(Limb* x, std::size_t len, Limb fourthRoot, const PrimeField& field) {
    const PrimeField f = field;
    const Limb twoP = f.twoP;
    for (std::size_t i = 0; i < len; i += 4) {
        const Limb x0 = x[i], x1 = x[i + 1], x2 = x[i + 2], x3 = x[i + 3];
        const Limb b0 = reduceTwoP(x0 + x1, twoP);
        const Limb b1 = reduceTwoP(x0 - x1 + twoP, twoP);
        const Limb b2 = reduceTwoP(x2 + x3, twoP);
        const Limb b3 = f.montgomery(x2 - x3 + twoP, fourthRoot); // -(x2 - x3) w_4^-1
        x[i] = b0 + b2;
        x[i + 2] = b0 - b2 + twoP;
        x[i + 1] = b1 - b3 + twoP;
        x[i + 3] = b1 + b3;
    }
}

inline Limb addModTwoP(Limb x, Limb y, Limb twoP) noexcept {
    return reduceTwoP(x + y, twoP);
}

// The three-point transform (a + b + c, a + b u + c u^2, a + b u^2 + c u) for a cube root of
// unity u, with one product instead of four: u + u^2 = -1 gives b u + c u^2 = -(b + c) / 2 +
// (b - c) (u - u^2) / 2. `k` is (u - u^2) / 2 in Montgomery form; the halving takes no
// product, x / 2 being (x + p) / 2 for x odd (as a product by 1/2 it cost 1-2 % of a product
// of 10^5 limbs).
struct ThreePoint {
    Limb k;

    ThreePoint(Limb cubeRoot, const PrimeField& f)
        : k(f.toMontgomery(f.multiply((cubeRoot + f.p - f.multiply(cubeRoot, cubeRoot)) % f.p,
                                      (f.p + 1) / 2))) {}

    void apply(Limb a, Limb b, Limb c, Limb& y0, Limb& y1, Limb& y2, const PrimeField& f) const {
        const Limb twoP = f.twoP;
        const Limb sum = addModTwoP(b, c, twoP);
        y0 = addModTwoP(a, sum, twoP);
        const Limb half = (sum + (f.p & (Limb{0} - (sum & 1)))) >> 1; // below 3p/2
        const Limb base = addModTwoP(a, twoP - half, twoP);
        const Limb odd = f.montgomery(b - c + twoP, k);
        y1 = addModTwoP(base, odd, twoP);
        y2 = addModTwoP(base, twoP - odd, twoP);
    }
};

// The three-point transforms of a length-3 2^k transform's last level, over consecutive
// triples, values in [0, 2p).
void threePointLevel(Limb* x, std::size_t len, const ThreePoint& threePoint,
                     const PrimeField& field) {
    const PrimeField f = field;
    const ThreePoint point = threePoint;
    for (std::size_t i = 0; i < len; i += 3) {
        point.apply(x[i], x[i + 1], x[i + 2], x[i], x[i + 1], x[i + 2], f);
    }
}

// A transform of length n = 2^k or 3 2^k: radix-2 levels of half lengths n/2, n/4, ... down to
// 1 or 3, then for 3 2^k the three-point transforms of consecutive triples, which need no
// twiddle factors. A first level of radix 3 spent two products a value on its twiddles and
// their powers, as much as four radix-2 levels; with it last, our time over GMP's for products
// of 3,000 / 10^5 / 10^6 limbs 1.62 / 1.12 / 0.87-0.91 against 1.81 / 1.21 / 0.92-0.96, squares
// 1.62 / 1.20 / 0.85-0.91 against 1.87 / 1.31 / 0.95-1.00. The working space shrinks too: 4n +
// n/2 limbs (residues, b's transform, tables), where the first radix-3 level and two tables
// took 4n + 2n/3, and 6n for lengths 2^k.
struct TransformPlan {
    std::size_t n;
    Twiddles twiddles;
    const ThreePoint* forwardPoint; // for a cube root of unity u; null for 2^k
    const ThreePoint* inversePoint; // for u^-1

    std::size_t base() const noexcept { return forwardPoint != nullptr ? 3 : 1; }
    std::size_t blockLength() const noexcept {
        return forwardPoint != nullptr ? 3 * cacheBlock / 2 : cacheBlock;
    }

    // Natural order in, a digit-reversed order out, values in [0, 2p). The levels go two at a
    // time, each pair one pass over the memory; where their count is odd, one level goes
    // alone, at the top of the transform or of a block. Against one level a pass (and the
    // conditional reductions of that code), our time over GMP's: products of 10^4 limbs 0.94
    // against 1.13-1.32, 10^5 1.25 against 1.44, 10^6 0.94 against 1.09; squares 1.33 / 1.37 /
    // 1.00 against 1.64 / 1.63 / 1.16.
    // `upperZero`: x[n/2..n-1] are zero, and need not be stored.
    void forward(Limb* x, const PrimeField& f, bool upperZero) const {
        const std::size_t bottom = base();
        const std::size_t blockLimit = blockLength();
        std::size_t h = n >= 2 * bottom ? n / 2 : 0;
        if (upperZero && h != 0) {
            // The first pass as below, a pair of levels or one alone.
            const bool pair =
                h >= blockLimit ? h / 2 >= blockLimit : std::bit_width(h / bottom) % 2 == 0;
            if (pair) {
                forwardTopTwoLevelsOverZeros(x, h / 2, twiddles.level(h), twiddles.level(h / 2), f);
                h /= 4;
            } else {
                forwardTopLevelOverZeros(x, h, twiddles.level(h), f);
                h /= 2;
            }
        }
        while (h >= blockLimit) {
            if (h / 2 >= blockLimit) {
                forwardTwoLevels(x, n, h / 2, twiddles.level(h), twiddles.level(h / 2), f);
                h /= 4;
            } else {
                forwardLevel(x, n, h, twiddles.level(h), f);
                h /= 2;
            }
        }
        const std::size_t block = std::min(n, blockLimit);
        // In a block, the levels h, h/2, ... down to the bottom one.
        const std::size_t levels = h >= bottom ? std::bit_width(h / bottom) : 0;
        for (std::size_t start = 0; start < n; start += block) {
            Limb* const y = x + start;
            std::size_t g = h;
            std::size_t left = levels;
            if (left % 2 == 1) {
                forwardLevel(y, block, g, twiddles.level(g), f);
                g /= 2;
                --left;
            }
            for (; left >= 2; left -= 2, g /= 4) {
                if (g == 2) {
                    forwardLastTwoLevels(y, block, twiddles.level(2)[1], f);
                } else {
                    forwardTwoLevels(y, block, g / 2, twiddles.level(g), twiddles.level(g / 2), f);
                }
            }
            if (forwardPoint != nullptr) {
                threePointLevel(y, block, *forwardPoint, f);
            }
        }
    }

    // The inverse up to the factor n: forward's order in (values in [0, 2p)), natural order
    // out (in [0, 4p)), forward's passes in reverse.
    void inverse(Limb* x, const PrimeField& f) const {
        const std::size_t bottom = base();
        const std::size_t block = std::min(n, blockLength());
        // In a block, the levels bottom, 2 bottom, ... block/2.
        const std::size_t levels = block >= 2 * bottom ? std::bit_width(block / bottom) - 1 : 0;
        for (std::size_t start = 0; start < n; start += block) {
            Limb* const y = x + start;
            if (inversePoint != nullptr) {
                threePointLevel(y, block, *inversePoint, f);
            }
            std::size_t g = bottom;
            std::size_t left = levels;
            if (bottom == 1 && left >= 2) {
                inverseFirstTwoLevels(y, block, twiddles.level(2)[1], f);
                g = 4;
                left -= 2;
            }
            for (; left >= 2; left -= 2, g *= 4) {
                inverseTwoLevels(y, block, g, twiddles.level(g), twiddles.level(2 * g), f);
            }
            if (left == 1) {
                inverseLevel(y, block, g, twiddles.level(g), f);
            }
        }
        for (std::size_t h = block; h < n;) {
            if (4 * h <= n) {
                inverseTwoLevels(x, n, h, twiddles.level(h), twiddles.level(2 * h), f);
                h *= 4;
            } else {
                inverseLevel(x, n, h, twiddles.level(h), f);
                h *= 2;
            }
        }
    }
};

// The widest coefficient c (64 <= c <= 90 bits) for which a convolution coefficient, a sum of at
// most m products below 2^(2c) (m: the shorter operand's coefficient count), stays below 2^185
// and so below p1 p2 p3. Wider coefficients mean a shorter transform: 82 to 86 bits instead of
// 64 save a quarter to a third of it at the sizes that matter.
unsigned coefficientBits(std::size_t na, std::size_t nb) {
    const std::size_t shorter = std::min(na, nb);
    for (unsigned c = 90; c > 64; --c) {
        const std::size_t m = (64 * shorter + c - 1) / c;
        if (std::bit_width(m - 1) + 2 * c <= 185) {
            return c;
        }
    }
    return 64;
}

// Bits [o, o + c) of a[0..na-1] (c <= 90), as a low limb and the c - 64 bits above it.
inline void piece(const Limb* a, std::size_t na, std::size_t o, unsigned c, Limb& lowBits,
                  Limb& highBits) noexcept {
    const std::size_t k = o / 64;
    const unsigned s = static_cast<unsigned>(o % 64);
    const Limb l0 = k < na ? a[k] : 0;
    const Limb l1 = k + 1 < na ? a[k + 1] : 0;
    const Limb l2 = k + 2 < na ? a[k + 2] : 0;
    lowBits = s == 0 ? l0 : (l0 >> s) | (l1 << (64 - s));
    const Limb above = s == 0 ? l1 : (l1 >> s) | (l2 << (64 - s));
    highBits = above & ((Limb{1} << (c - 64)) - 1);
}

// x[0..n-1] := the c-bit coefficients of a[0..na-1] times `scale` (0 for none), reduced into
// [0, 2p), zero above; true, with x[n/2..n-1] left unwritten, where they fill at most half.
bool load(Limb* x, std::size_t n, const Limb* a, std::size_t na, unsigned c,
          const PrimeField& field, Limb scale = 0) {
    const PrimeField f = field;
    const Limb fourP = 2 * f.twoP;
    const std::size_t count = (64 * na + c - 1) / c;
    if (scale == 0) {
        const Limb radix = f.toMontgomery(f.toMontgomery(1)); // 2^128: times 2^64 as a product
        for (std::size_t i = 0; i < count; ++i) {
            Limb lowBits, highBits;
            piece(a, na, i * c, c, lowBits, highBits);
            lowBits -= lowBits >= fourP ? fourP : 0;
            lowBits -= lowBits >= f.twoP ? f.twoP : 0;
            const Limb sum = lowBits + f.montgomery(highBits, radix);
            x[i] = sum >= f.twoP ? sum - f.twoP : sum;
        }
    } else {
        // A product takes the low limb unreduced (x y < 2^64 p).
        const Limb lowScale = f.toMontgomery(scale);
        const Limb highScale = f.toMontgomery(lowScale); // times 2^64
        for (std::size_t i = 0; i < count; ++i) {
            Limb lowBits, highBits;
            piece(a, na, i * c, c, lowBits, highBits);
            x[i] = reduceTwoP(f.montgomery(lowBits, lowScale) + f.montgomery(highBits, highScale),
                              f.twoP);
        }
    }
    const bool upperZero = count <= n / 2;
    std::fill(x + count, x + (upperZero ? n / 2 : n), Limb{0});
    return upperZero;
}

} // namespace

std::size_t transformLength(std::size_t na, std::size_t nb) noexcept {
    const unsigned c = coefficientBits(na, nb);
    const std::size_t coefficients = (64 * na + c - 1) / c + (64 * nb + c - 1) / c - 1;
    // The shortest length 2^k or 3 2^k that holds every coefficient: the power of two alone
    // would waste up to half of the transform.
    std::size_t t = 2;
    while (t < coefficients) {
        t *= 2;
    }
    return t % 4 == 0 && 3 * (t / 4) >= coefficients ? 3 * (t / 4) : t;
}

namespace {

// A square root of 2^64 n^-1 modulo p for n = 2^k or 3 2^k: 2^32 over one of n, from the roots
// of unity w_8 + w_8^-1 = sqrt(2) and (u^2 - u) w_4 = sqrt(3) for a cube root u.
Limb squareRootOfScale(std::size_t n, Limb generator, const PrimeField& f) {
    const bool three = n % 3 == 0;
    const auto k = static_cast<unsigned>(std::countr_zero(n));
    Limb root = f.power(2, k / 2);
    if (k % 2 == 1) {
        const Limb w8 = f.power(generator, (f.p - 1) / 8);
        root = f.multiply(root, (w8 + f.power(w8, 7)) % f.p);
    }
    if (three) {
        const Limb u = f.power(generator, (f.p - 1) / 3);
        const Limb w4 = f.power(generator, (f.p - 1) / 4);
        root = f.multiply(root, f.multiply((f.multiply(u, u) + f.p - u) % f.p, w4));
    }
    const Limb result = f.multiply(f.power(2, 32), f.power(root, f.p - 2));
    assert(f.multiply(result, result) ==
           f.multiply(f.power(2, 32), f.multiply(f.power(2, 32), f.power(n % f.p, f.p - 2))));
    return result;
}

// Residues of the product for each prime, the twiddle tables below the top level, one
// operand's transform.
std::size_t convolutionSpaceLimbs(std::size_t n, bool square) noexcept {
    return (square ? 3 : 4) * n + n / 2;
}

// The operands of a convolution and its shape: their c-bit coefficients, the length n.
struct Convolution {
    const Limb* a;
    std::size_t na;
    const Limb* b;
    std::size_t nb;
    unsigned c;
    std::size_t n;

    bool square() const noexcept { return a == b && na == nb; }
};

// x[0..n-1] := the length-n cyclic convolution of the coefficients modulo the prime, in natural
// order, in [0, 4p) (the inverse transform's), or in [0, 2p) after a three-point level. `top` and
// `rest` (n/2 limbs each) take the twiddle factors, `other` (n limbs, unused for a square) b's
// transform.
void convolveModulo(const Convolution& v, const PrimeChoice& prime, Limb* x, Limb* top, Limb* rest,
                    Limb* other) {
    const std::size_t n = v.n;
    const PrimeField f(prime.p);
    const Limb root = f.power(prime.generator, (f.p - 1) / n);
    const Twiddles twiddles = fillTwiddles(top, rest, n, root, f);
    const Limb cubeRoot = f.power(root, n / 3);
    const ThreePoint forwardPoint(cubeRoot, f);
    const ThreePoint inversePoint(f.multiply(cubeRoot, cubeRoot), f);
    const bool three = n % 3 == 0;
    const TransformPlan plan{n, twiddles, three ? &forwardPoint : nullptr,
                             three ? &inversePoint : nullptr};
    // The scale n^-1 in Montgomery form, 2^64 n^-1, undoes the one Montgomery product of
    // a pointwise product by b's transform when b comes in times it: one product a
    // coefficient of b instead of one a value of the transform (products of 3,000 to 10^5
    // limbs 1.5-2 % faster). A square's operand comes in times a square root of it (squares
    // of 10^4 to 10^5 limbs 2-3 % faster).
    if (v.square()) {
        const Limb rootOfScale = squareRootOfScale(n, prime.generator, f);
        plan.forward(x, f, load(x, n, v.a, v.na, v.c, f, rootOfScale));
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = f.montgomery(x[i], x[i]);
        }
    } else {
        const Limb scale = f.toMontgomery(f.power(static_cast<Limb>(n % f.p), f.p - 2));
        plan.forward(x, f, load(x, n, v.a, v.na, v.c, f));
        plan.forward(other, f, load(other, n, v.b, v.nb, v.c, f, scale));
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = f.montgomery(x[i], other[i]);
        }
    }
    plan.inverse(x, f);
}

// Garner's recombination: a coefficient c = y1 + p1 y2 + p1 p2 y3 with y_k < p_k, from its
// residues modulo the three primes, as three limbs (it is below 2^185).
class Recombination {
public:
    Recombination()
        : f1_(primes[0].p), f2_(primes[1].p), f3_(primes[2].p),
          inverse12_(f2_.toMontgomery(f2_.power(f1_.p % f2_.p, f2_.p - 2))),
          inverse13_(f3_.toMontgomery(f3_.power(f1_.p % f3_.p, f3_.p - 2))),
          inverse23_(f3_.toMontgomery(f3_.power(f2_.p % f3_.p, f3_.p - 2))) {
        const Wide p12 = static_cast<Wide>(f1_.p) * f2_.p;
        p12Low_ = low(p12);
        p12High_ = high(p12);
    }

    // The residues as convolveModulo leaves them: in [0, 4p), or in [0, 2p).
    void coefficient(Limb x1, Limb x2, Limb x3, Limb& c0, Limb& c1, Limb& c2) const noexcept {
        // p3 < p2 < p1 < 2 p3: y1 < p1 and y2 < p2 go unreduced into differences x - y + 2p
        // in (0, 4p) for the smaller primes, and each product's [0, 2p) takes one subtraction
        // to the exact residue: half the subtractions of reducing everything, about 1 % of a
        // product.
        const Limb y1 = f1_.reduceOnce(reduceTwoP(x1, f1_.twoP));
        const Limb y2 =
            f2_.reduceOnce(f2_.montgomery(reduceTwoP(x2, f2_.twoP) - y1 + f2_.twoP, inverse12_));
        const Limb t3 = f3_.montgomery(reduceTwoP(x3, f3_.twoP) - y1 + f3_.twoP, inverse13_);
        const Limb y3 = f3_.reduceOnce(f3_.montgomery(t3 - y2 + f3_.twoP, inverse23_));
        const Wide first = static_cast<Wide>(f1_.p) * y2 + y1;
        const Wide lowPart = static_cast<Wide>(p12Low_) * y3;
        const Wide highPart = static_cast<Wide>(p12High_) * y3;
        const Wide sum0 = static_cast<Wide>(low(first)) + low(lowPart);
        const Wide sum1 =
            static_cast<Wide>(high(first)) + high(lowPart) + low(highPart) + high(sum0);
        c0 = low(sum0);
        c1 = low(sum1);
        c2 = high(highPart) + high(sum1);
    }

private:
    PrimeField f1_, f2_, f3_;
    Limb inverse12_, inverse13_, inverse23_;
    Limb p12Low_ = 0, p12High_ = 0;
};

// r[0..rn-1] := the sum of the first `coefficients` coefficients of the length-n cyclic
// convolution of a's and b's c-bit coefficients, coefficient i at bit i c (the product itself
// when n holds every coefficient of it); a == b with na == nb squares. `space` has
// convolutionSpaceLimbs limbs; r, at least n/2 limbs, holds the top level's twiddle factors
// until the recombination.
void convolve(Limb* r, std::size_t rn, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
              unsigned c, std::size_t n, std::size_t coefficients, Limb* space,
              Cancellation cancel) {
    assert(rn >= n / 2);
    const Convolution v{a, na, b, nb, c, n};
    Limb* const residues = space;
    Limb* const rest = residues + 3 * n;
    Limb* const other = rest + n / 2;
    for (int k = 0; k < 3; ++k) {
        stopIfCancelled(cancel);
        convolveModulo(v, primes[k], residues + k * n, r, rest, other);
    }
    stopIfCancelled(cancel);
    // The carry into r stays here: moved into a function of its own (inlined or not), products
    // of 10^4 and 10^6 blocks took 2-3 % longer.
    const Recombination recombination;
    const Limb* const x1 = residues;
    const Limb* const x2 = residues + n;
    const Limb* const x3 = residues + 2 * n;
    // Coefficient i goes in at bit i c; `pending` holds what is not yet written, from limb
    // `written` up (below 2^250: the coefficients are below 2^185 and c bits apart).
    // The four pending limbs live in registers: an array and a call to add into it took a
    // third of the recombination (products and squares 2-4 % faster without).
    Limb pending0 = 0, pending1 = 0, pending2 = 0, pending3 = 0;
    std::size_t written = 0;
    const auto writeLimb = [&] {
        r[written++] = pending0;
        pending0 = pending1;
        pending1 = pending2;
        pending2 = pending3;
        pending3 = 0;
    };
    for (std::size_t i = 0; i < coefficients; ++i) {
        Limb c0, c1, c2;
        recombination.coefficient(x1[i], x2[i], x3[i], c0, c1, c2);
        const std::size_t offset = i * c;
        while (written < offset / 64) {
            writeLimb();
        }
        // x >> 1 >> (63 - s) is x >> (64 - s), and 0 for s = 0, without a branch.
        const unsigned s = static_cast<unsigned>(offset % 64);
        const Limb shifted1 = (c1 << s) | (c0 >> 1 >> (63 - s));
        const Limb shifted2 = (c2 << s) | (c1 >> 1 >> (63 - s));
        const Limb shifted3 = c2 >> 1 >> (63 - s);
        const Wide add0 = static_cast<Wide>(pending0) + (c0 << s);
        const Wide add1 = static_cast<Wide>(pending1) + shifted1 + high(add0);
        const Wide add2 = static_cast<Wide>(pending2) + shifted2 + high(add1);
        pending0 = low(add0);
        pending1 = low(add1);
        pending2 = low(add2);
        pending3 += shifted3 + high(add2);
    }
    while (written < rn) {
        writeLimb();
    }
}

} // namespace

void multiplyByTransform(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                         Cancellation cancel) {
    const unsigned c = coefficientBits(na, nb);
    const std::size_t coefficients = (64 * na + c - 1) / c + (64 * nb + c - 1) / c - 1;
    const std::size_t n = transformLength(na, nb);
    const std::unique_ptr<Limb[]> space(new Limb[convolutionSpaceLimbs(n, a == b && na == nb)]);
    convolve(r, na + nb, a, na, b, nb, c, n, coefficients, space.get(), cancel);
}

CyclicShape cyclicShape(std::size_t na, std::size_t nb, std::size_t atLeast) noexcept {
    const unsigned widest = coefficientBits(na, nb);
    const std::size_t limbs = std::max({atLeast, na, nb});
    // Lengths 64, 96, 128, 192, ...: the first whose widest coefficients reach `limbs`, with the
    // narrowest coefficients that do (c n a multiple of 64: whole limbs).
    for (std::size_t t = 64;; t *= 2) {
        for (const std::size_t n : {t, 3 * t / 2}) {
            if (widest * n < 64 * limbs) {
                continue;
            }
            const std::size_t step = 64 / std::gcd(n, std::size_t{64});
            std::size_t c = std::max<std::size_t>(64, (64 * limbs + n - 1) / n);
            c = (c + step - 1) / step * step;
            if (c <= widest) {
                // Any width up to the widest keeps the coefficients below 2^185: the bound's
                // bit_width(m - 1) + 2 c grows with c (one more bit of c adds 2 to 2 c and takes
                // less than half of m, so at most 1 from bit_width), so the widest's bound holds.
                assert(std::bit_width((64 * std::min(na, nb) + c - 1) / c - 1) + 2 * c <= 185);
                return CyclicShape{c * n / 64, n};
            }
        }
    }
}

void multiplyCyclic(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                    std::size_t limbs, Cancellation cancel) {
    const CyclicShape shape = cyclicShape(na, nb, limbs);
    assert(shape.limbs == limbs);
    const std::size_t n = shape.length;
    const auto c = static_cast<unsigned>(64 * limbs / n);
    // The convolution's sum is below 2^(c n + 185) = B^L 2^185: its limbs from L on wrap round
    // to the bottom (B^L = 1 modulo B^L - 1), and a carry out of that sum once more, into a value
    // then below 2^185.
    const bool square = a == b && na == nb;
    const std::unique_ptr<Limb[]> space(new Limb[convolutionSpaceLimbs(n, square) + limbs + 3]);
    Limb* const sum = space.get() + convolutionSpaceLimbs(n, square);
    convolve(sum, limbs + 3, a, na, b, nb, c, n, n, space.get(), cancel);
    if (addLimbs(r, sum, limbs, sum + limbs, 3) != 0) {
        incrementLimbs(r, limbs, 1);
    }
    // B^L - 1 itself stands for 0.
    if (std::all_of(r, r + limbs, [](Limb x) { return x == ~Limb{0}; })) {
        std::fill_n(r, limbs, Limb{0});
    }
}

} // namespace bignum::detail
