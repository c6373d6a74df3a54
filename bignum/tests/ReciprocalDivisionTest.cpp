// The reciprocal of a multi-limb divisor and the long division built on it, against GMP, at sizes
// just below, at and above each crossover (Knuth's base case of the reciprocal, the reciprocal
// division, the short-quotient estimate).

#include "GmpReference.h"

#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/NumberTheoreticTransform.h"
#include "bignum/detail/ReciprocalDivision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

using bignum::detail::Limb;
using gmp_reference::Mpz;

namespace {

constexpr std::uint64_t seed = 20261222;

void toMpz(const std::vector<Limb>& limbs, Mpz& out) {
    mpz_import(out.get(), limbs.size(), -1, sizeof(Limb), 0, 0, limbs.data());
}

// Limbs rich in runs of zeros and ones, which provoke the rare corrections.
std::vector<Limb> randomLimbs(std::mt19937_64& random, std::size_t n) {
    std::vector<Limb> limbs(n);
    const unsigned pattern = static_cast<unsigned>(random() % 3);
    for (Limb& limb : limbs) {
        const unsigned pick = static_cast<unsigned>(random() % 4);
        limb = pattern == 0 || pick == 0 ? random() : (pick == 1 ? 0 : ~Limb{0});
    }
    return limbs;
}

std::vector<Limb> normalisedDivisor(std::mt19937_64& random, std::size_t n) {
    std::vector<Limb> d = randomLimbs(random, n);
    d[n - 1] |= Limb{1} << 63;
    return d;
}

void expectReciprocal(const std::vector<Limb>& d) {
    const std::size_t n = d.size();
    std::vector<Limb> inv(n), scratch(bignum::detail::reciprocalScratchLimbs(n));
    bignum::detail::reciprocalLimbs(inv.data(), d.data(), n, scratch.data());
    Mpz md, expected, actual;
    toMpz(d, md);
    mpz_ui_pow_ui(expected.get(), 2, 128 * n);
    mpz_sub_ui(expected.get(), expected.get(), 1);
    mpz_fdiv_q(expected.get(), expected.get(), md.get());
    mpz_ui_pow_ui(actual.get(), 2, 64 * n);
    mpz_sub(expected.get(), expected.get(), actual.get());
    toMpz(inv, actual);
    mpz_sub(actual.get(), actual.get(), expected.get());
    mpz_abs(actual.get(), actual.get());
    const unsigned long allowed =
        n > bignum::detail::reciprocalBaseLimbs ? bignum::detail::reciprocalErrorUnits : 0;
    EXPECT_LE(mpz_cmp_ui(actual.get(), allowed), 0) << n << " limbs";
}

// u / d through divideLimbsLong; u's top n limbs are made to be below d.
void expectDivision(std::mt19937_64& random, std::size_t ulen, std::size_t n, bool nearDivisor) {
    const std::vector<Limb> d = normalisedDivisor(random, n);
    std::vector<Limb> u = randomLimbs(random, ulen);
    if (nearDivisor) {
        // The top n limbs just below d: the largest quotients, and the short-quotient estimate
        // meets equal tops.
        std::copy(d.begin(), d.end(), u.end() - static_cast<std::ptrdiff_t>(n));
        u[ulen - n] -= 1; // d's lowest limb is rarely 0; if it is, the top is still below d
        if (d[0] == 0) {
            u[ulen - 1] = d[n - 1] - 1;
        }
    } else if (!std::lexicographical_compare(
                   u.rbegin(), u.rbegin() + static_cast<std::ptrdiff_t>(n), d.rbegin(), d.rend())) {
        u[ulen - 1] = d[n - 1] - 1;
    }
    Mpz mu, md, q, r, actual;
    toMpz(u, mu);
    toMpz(d, md);
    mpz_tdiv_qr(q.get(), r.get(), mu.get(), md.get());

    bignum::detail::divideLimbsLong(u.data(), ulen, d.data(), n);
    const std::string where = std::to_string(ulen) + " / " + std::to_string(n) + " limbs";
    toMpz(std::vector<Limb>(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(n)), actual);
    EXPECT_EQ(mpz_cmp(actual.get(), r.get()), 0) << "remainder of " << where;
    toMpz(std::vector<Limb>(u.begin() + static_cast<std::ptrdiff_t>(n), u.end()), actual);
    EXPECT_EQ(mpz_cmp(actual.get(), q.get()), 0) << "quotient of " << where;
}

// The reciprocal moved by `units` either way, clamped to [0, B^m - 1] as reciprocalLimbs clamps.
void moveReciprocal(std::vector<Limb>& inv, Limb units, bool up) {
    if (up && bignum::detail::incrementLimbs(inv.data(), inv.size(), units) != 0) {
        std::fill(inv.begin(), inv.end(), ~Limb{0});
    } else if (!up && bignum::detail::decrementLimbs(inv.data(), inv.size(), units) != 0) {
        std::fill(inv.begin(), inv.end(), Limb{0});
    }
}

// A dividend of ulen limbs whose top n limbs are just below d (the largest quotients), all ones
// below that top when onesBelow.
std::vector<Limb> largestQuotientDividend(std::mt19937_64& random, const std::vector<Limb>& d,
                                          std::size_t ulen, bool onesBelow) {
    const std::size_t n = d.size();
    std::vector<Limb> u = randomLimbs(random, ulen);
    std::copy(d.begin(), d.end(), u.end() - static_cast<std::ptrdiff_t>(n));
    bignum::detail::decrementLimbs(u.data() + ulen - n, n, 1);
    if (onesBelow) {
        std::fill(u.begin(), u.end() - 1, ~Limb{0});
        u.back() = d.back() - 1;
    }
    return u;
}

// u / d through divideLimbsByReciprocal with the reciprocal inv of inv.size() limbs, against
// GMP's quotient and remainder.
void expectReciprocalDivision(std::vector<Limb> u, const std::vector<Limb>& d,
                              const std::vector<Limb>& inv) {
    const std::size_t n = d.size();
    const std::size_t m = inv.size();
    Mpz mu, md, q, r, actual;
    toMpz(u, mu);
    toMpz(d, md);
    mpz_tdiv_qr(q.get(), r.get(), mu.get(), md.get());
    std::vector<Limb> division(bignum::detail::reciprocalDivisionScratchLimbs(m));
    bignum::detail::divideLimbsByReciprocal(u.data(), u.size(), d.data(), n, inv.data(), m,
                                            division.data());
    toMpz(std::vector<Limb>(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(n)), actual);
    EXPECT_EQ(mpz_cmp(actual.get(), r.get()), 0) << "remainder";
    toMpz(std::vector<Limb>(u.begin() + static_cast<std::ptrdiff_t>(n), u.end()), actual);
    EXPECT_EQ(mpz_cmp(actual.get(), q.get()), 0) << "quotient";
}

} // namespace

TEST(Reciprocal, ExactUpToTheKnuthBaseAndCloseBeyondAtTheExtremeDivisors) {
    std::mt19937_64 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    constexpr std::size_t base = bignum::detail::reciprocalBaseLimbs;
    for (const std::size_t n : {std::size_t{1}, std::size_t{2}, base, base + 1, 2 * base + 1,
                                std::size_t{333}, std::size_t{1200}, std::size_t{2500},
                                std::size_t{7000}}) {
        for (int i = 0; i < 3; ++i) {
            expectReciprocal(normalisedDivisor(random, n));
        }
        std::vector<Limb> half(n, 0);
        half[n - 1] = Limb{1} << 63; // B^n / 2: the reciprocal is B^n - 1
        expectReciprocal(half);
        expectReciprocal(std::vector<Limb>(n, ~Limb{0}));
        std::vector<Limb> onesOnTop(n, ~Limb{0}); // top half all ones, the rest zero
        std::fill(onesOnTop.begin(), onesOnTop.begin() + static_cast<std::ptrdiff_t>(n / 2), 0);
        expectReciprocal(onesOnTop);
    }
}

TEST(ReciprocalDivision, MatchesGmpAroundTheCrossovers) {
    std::mt19937_64 random(seed + 1);
    SCOPED_TRACE("seed " + std::to_string(seed + 1));
    constexpr std::size_t x = bignum::detail::reciprocalDivisionLimbs;
    constexpr std::size_t r = bignum::detail::recursiveDivisionLimbs;
    struct Shape {
        std::size_t quotient, divisor;
    };
    const Shape shapes[] = {
        {x - 1, x},         // Knuth: quotient below the crossover
        {x, x - 1},         // Knuth: divisor below the crossover
        {x, x},             // reciprocal, one chunk
        {x + 1, 2 * x + 5}, // reciprocal, quotient shorter than the divisor
        {x, 2 * x + 1},     // short-quotient estimate
        {x + 3, 5 * x},     // short quotient, much shorter than the divisor
        {3 * x + 7, x + 2}, // several chunks, the last one partial
        {x + x / 2, x},     // a whole chunk's remainder from a cyclic product, the last one's not
        {1000, 1000},       // 2n / n with Newton steps above the base case
        {r - 1, r},         // Knuth below the recursive division
        {r, r - 1},
        {r, r},             // recursive, one level
        {2 * r + 3, 2 * r + 3},
        {3 * r + 1, r + 5}, // recursive, several chunks, the last one partial
        {r, 4 * r},         // recursive, quotient shorter than the divisor
    };
    for (const Shape& shape : shapes) {
        for (const bool nearDivisor : {false, true}) {
            expectDivision(random, shape.quotient + shape.divisor, shape.divisor, nearDivisor);
        }
    }
}

// u = q d + r divided back, with quotients of all-ones limbs and runs of them and the largest
// remainder: the recursive division's half quotients then meet tops equal to the divisor's and
// the largest corrections.
TEST(RecursiveDivision, QuotientAndRemainderComeBack) {
    std::mt19937_64 random(seed + 3);
    SCOPED_TRACE("seed " + std::to_string(seed + 3));
    constexpr std::size_t r = bignum::detail::recursiveDivisionLimbs;
    for (const std::size_t n : {r, r + 37, 4 * r + 1}) {
        for (const std::size_t m : {r, r + 37, n}) {
            if (m > n)
                continue;
            const std::vector<Limb> d = normalisedDivisor(random, n);
            std::vector<std::vector<Limb>> quotients = {std::vector<Limb>(m, ~Limb{0}),
                                                        randomLimbs(random, m)};
            // A random high half over an all-ones low half.
            std::fill(quotients.back().begin(),
                      quotients.back().begin() + static_cast<std::ptrdiff_t>(m / 2), ~Limb{0});
            for (const auto& [q, largestRemainder] :
                 {std::pair{quotients[0], false}, std::pair{quotients[0], true},
                  std::pair{quotients[1], false}, std::pair{quotients[1], true}}) {
                std::vector<Limb> rem = randomLimbs(random, n);
                rem[n - 1] = d[n - 1] - 1; // below d
                if (largestRemainder) {
                    // d - 1: after the high half the rest is just below d B^k, so that the
                    // low half meets a top equal to the divisor's.
                    rem = d;
                    bignum::detail::decrementLimbs(rem.data(), n, 1);
                }
                std::vector<Limb> u(n + m);
                bignum::detail::multiplyLimbs(u.data(), q.data(), m, d.data(), n);
                ASSERT_EQ(bignum::detail::addLimbsInPlace(u.data(), n + m, rem.data(), n), 0u);
                bignum::detail::divideLimbsLong(u.data(), n + m, d.data(), n);
                const std::string where = std::to_string(n + m) + " / " + std::to_string(n);
                EXPECT_EQ(std::vector<Limb>(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(n)), rem)
                    << "remainder of " << where;
                EXPECT_EQ(std::vector<Limb>(u.begin() + static_cast<std::ptrdiff_t>(n), u.end()), q)
                    << "quotient of " << where;
            }
        }
    }
}

TEST(ReciprocalDivision, ToleratesAReciprocalThatIsAFewUnitsOff) {
    // The Newton reciprocal may be off either way: too large a one makes the estimate too large
    // (the add-back loop), too small a one too small (the subtract loop).
    // From the transform's crossover on, the remainders come from products modulo B^L - 1, whose
    // differences of either sign wrap round; also for a dividend of all-ones limbs below its top.
    std::mt19937_64 random(seed + 2);
    SCOPED_TRACE("seed " + std::to_string(seed + 2));
    const Limb errors[] = {0, 1, bignum::detail::reciprocalErrorUnits};
    for (const std::size_t n : {std::size_t{200}, std::size_t{1500}})
    for (const bool onesBelow : {false, true})
    for (const bool tooLarge : {false, true}) {
        for (const Limb error : errors) {
            SCOPED_TRACE(std::to_string(n) + " limbs" + (onesBelow ? ", all ones below" : "") +
                         ", error " + std::to_string(error) + (tooLarge ? " up" : " down"));
            const std::vector<Limb> d = normalisedDivisor(random, n);
            std::vector<Limb> inv(n), scratch(bignum::detail::reciprocalScratchLimbs(n));
            bignum::detail::reciprocalLimbs(inv.data(), d.data(), n, scratch.data());
            moveReciprocal(inv, error, tooLarge);
            expectReciprocalDivision(largestQuotientDividend(random, d, 3 * n, onesBelow), d, inv);
        }
    }
}

TEST(ReciprocalDivision, ProductsInPiecesGiveTheSameResults) {
    // Products in pieces, as callers that bound their memory form them; small pieces reach that
    // path cheaply.
    std::mt19937_64 random(seed + 3);
    SCOPED_TRACE("seed " + std::to_string(seed + 3));
    for (const std::size_t piece : {std::size_t{64}, std::size_t{333}}) {
        constexpr std::size_t n = 1000;
        const std::vector<Limb> d = normalisedDivisor(random, n);
        std::vector<Limb> inv(n), scratch(bignum::detail::reciprocalScratchLimbs(n, piece));
        bignum::detail::reciprocalLimbs(inv.data(), d.data(), n, scratch.data(), piece);
        std::vector<Limb> u = randomLimbs(random, 2 * n + 77);
        u.back() = d.back() - 1;
        Mpz mu, md, q, r, actual;
        toMpz(u, mu);
        toMpz(d, md);
        mpz_tdiv_qr(q.get(), r.get(), mu.get(), md.get());
        std::vector<Limb> division(bignum::detail::reciprocalDivisionScratchLimbs(n, piece));
        bignum::detail::divideLimbsByReciprocal(u.data(), u.size(), d.data(), n, inv.data(),
                                                division.data(), piece);
        toMpz(std::vector<Limb>(u.begin(), u.begin() + n), actual);
        EXPECT_EQ(mpz_cmp(actual.get(), r.get()), 0) << "remainder, pieces of " << piece;
        toMpz(std::vector<Limb>(u.begin() + n, u.end()), actual);
        EXPECT_EQ(mpz_cmp(actual.get(), q.get()), 0) << "quotient, pieces of " << piece;
    }
}

TEST(ReciprocalDivision, AReciprocalLongerThanTheDivisorGivesLongerQuotientChunks) {
    // The reciprocal of d B^(m-n) forms the quotient m limbs at a time: one chunk of m, then a
    // shorter one; with the reciprocal off either way (both correction loops), for the largest
    // quotients (the top just below d) and for a dividend of all ones below its top. From the
    // transform's crossover on, the remainders come from products modulo B^L - 1 with L < n + m.
    std::mt19937_64 random(seed + 4);
    SCOPED_TRACE("seed " + std::to_string(seed + 4));
    struct Case {
        std::size_t n, m;
    };
    const Case cases[] = {{60, 60}, {200, 287}, {1500, 2150}};
    for (const Case& c : cases)
    for (const bool onesBelow : {false, true})
    for (const long long error : {0LL, -4LL, 4LL}) {
        SCOPED_TRACE(std::to_string(c.n) + " by " + std::to_string(c.m) + " limbs, error " +
                     std::to_string(error) + (onesBelow ? ", all ones below" : ""));
        const std::vector<Limb> d = normalisedDivisor(random, c.n);
        std::vector<Limb> inv(c.m),
            scratch(bignum::detail::extendedReciprocalScratchLimbs(c.m, c.n));
        bignum::detail::extendedReciprocalLimbs(inv.data(), c.m, d.data(), c.n, scratch.data());
        {
            // Within reciprocalErrorUnits of floor((B^2m - 1) / (d B^(m-n))) - B^m.
            Mpz md, expected, actual;
            toMpz(d, md);
            mpz_mul_2exp(md.get(), md.get(), 64 * (c.m - c.n));
            mpz_ui_pow_ui(expected.get(), 2, 128 * c.m);
            mpz_sub_ui(expected.get(), expected.get(), 1);
            mpz_fdiv_q(expected.get(), expected.get(), md.get());
            mpz_ui_pow_ui(actual.get(), 2, 64 * c.m);
            mpz_sub(expected.get(), expected.get(), actual.get());
            toMpz(inv, actual);
            mpz_sub(actual.get(), actual.get(), expected.get());
            mpz_abs(actual.get(), actual.get());
            EXPECT_LE(mpz_cmp_ui(actual.get(), bignum::detail::reciprocalErrorUnits), 0);
        }
        moveReciprocal(inv, static_cast<Limb>(error < 0 ? -error : error), error > 0);
        expectReciprocalDivision(largestQuotientDividend(random, d, c.n + 2 * c.m - 7, onesBelow),
                                 d, inv);
    }
}

// The Newton step's residual from d V modulo B^L - 1 against GMP's |B^top - d V|, with V a few
// units either side of B^top / d: B^top folded to B^(top - L) (top > L), to 1 (top = L) and kept
// (top < L, which the reciprocal's own shapes never reach), d V above and below B^top, where the
// decrement of B^top borrows out of the top and wraps round.
TEST(ReciprocalDivision, CyclicResidualAgainstGmp) {
    std::mt19937_64 random(seed + 6);
    const struct {
        std::size_t n, vn, top;
    } rows[] = {{1000, 501, 1500}, {3000, 1501, 4500}, {41, 24, 64}, {1000, 2, 1001}};
    for (const auto& row : rows) {
        const std::size_t limbs = bignum::detail::cyclicShape(row.n, row.vn, row.n + 2).limbs;
        SCOPED_TRACE(std::to_string(row.n) + " by " + std::to_string(row.vn) + " limbs, top " +
                     std::to_string(row.top) + ", modulo B^" + std::to_string(limbs) + " - 1");
        ASSERT_TRUE(row.n + 2 <= limbs && limbs < 2 * row.top);
        const std::vector<Limb> d = normalisedDivisor(random, row.n);
        Mpz md, power, quotient, mv, product, difference;
        toMpz(d, md);
        mpz_ui_pow_ui(power.get(), 2, 64 * row.top);
        mpz_fdiv_q(quotient.get(), power.get(), md.get());
        for (const long offset : {-2L, -1L, 0L, 1L, 2L}) {
            SCOPED_TRACE("V = B^top / d " + std::to_string(offset));
            if (offset < 0)
                mpz_sub_ui(mv.get(), quotient.get(), static_cast<unsigned long>(-offset));
            else
                mpz_add_ui(mv.get(), quotient.get(), static_cast<unsigned long>(offset));
            ASSERT_EQ(mpz_size(mv.get()), row.vn);
            std::vector<Limb> v(row.vn);
            mpz_export(v.data(), nullptr, -1, sizeof(Limb), 0, 0, mv.get());
            mpz_mul(product.get(), md.get(), mv.get());
            const bool larger = mpz_cmp(product.get(), power.get()) >= 0;
            mpz_sub(difference.get(), product.get(), power.get());
            mpz_abs(difference.get(), difference.get());
            std::vector<Limb> e(limbs, 0x5555);
            EXPECT_EQ(bignum::detail::cyclicResidual(e.data(), d.data(), row.n, v.data(), row.vn,
                                                     row.top, limbs),
                      larger);
            e.resize(row.n + 1);
            Mpz actual;
            toMpz(e, actual);
            EXPECT_EQ(mpz_cmp(actual.get(), difference.get()), 0);
        }
    }
}

TEST(ReciprocalDivision, AProductThatWrapsToZeroLeavesTheFoldedDividendToCarry) {
    // The remainder of a chunk comes from q d modulo B^L - 1 and the dividend folded at L limbs.
    // With L = c (the chunk's length), t = L - n, 2t dividing L and d = (B^L - 1) / (B^t + 1),
    // q = k (B^t + 1) makes q d = k (B^L - 1), whose product modulo B^L - 1 is 0: the dividend
    // k (B^L - 1) + r, 0 < r < k, then folds to B^L - 1 + r, which carries out of the L limbs.
    // That needs the estimate to meet q exactly: with k near B^n it falls one short for the
    // reciprocal as computed and meets q once the reciprocal is a unit or so higher, so the
    // trials take each error the division allows in turn (0 to reciprocalErrorUnits high).
    std::size_t c = 0, n = 0;
    for (std::size_t chunk = 1008; chunk < 4000 && n == 0; ++chunk) {
        for (std::size_t candidate = 1000; candidate + 2 <= chunk && n == 0; ++candidate) {
            const bignum::detail::CyclicShape shape =
                bignum::detail::cyclicShape(chunk, candidate, candidate + 2);
            if (shape.limbs == chunk && chunk % (2 * (chunk - candidate)) == 0 &&
                shape.length < bignum::detail::transformLength(chunk, candidate)) {
                c = chunk;
                n = candidate;
            }
        }
    }
    ASSERT_NE(n, 0u) << "no chunk length L for which B^L - 1 has a divisor of n limbs";
    const std::size_t t = c - n;
    Mpz modulus, factor, md;
    mpz_ui_pow_ui(modulus.get(), 2, 64 * c);
    mpz_sub_ui(modulus.get(), modulus.get(), 1);
    mpz_ui_pow_ui(factor.get(), 2, 64 * t);
    mpz_add_ui(factor.get(), factor.get(), 1);
    ASSERT_TRUE(mpz_divisible_p(modulus.get(), factor.get()));
    mpz_divexact(md.get(), modulus.get(), factor.get());
    ASSERT_EQ(mpz_sizeinbase(md.get(), 2), 64 * n) << "d has n limbs, its top bit set";
    std::vector<Limb> d(n);
    mpz_export(d.data(), nullptr, -1, sizeof(Limb), 0, 0, md.get());
    std::vector<Limb> inv(c), scratch(bignum::detail::extendedReciprocalScratchLimbs(c, n));
    bignum::detail::extendedReciprocalLimbs(inv.data(), c, d.data(), n, scratch.data());
    const std::vector<Limb> exact = inv;

    std::mt19937_64 random(seed + 5);
    for (int trial = 0; trial < 10; ++trial) {
        inv = exact;
        const auto error = static_cast<Limb>(trial % (bignum::detail::reciprocalErrorUnits + 1));
        SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(n) + " by " +
                     std::to_string(c) + " limbs, reciprocal " + std::to_string(error) + " high");
        ASSERT_EQ(bignum::detail::incrementLimbs(inv.data(), c, error), 0u);
        // k = B^n - B^(n-t) - j keeps q = k (B^t + 1) below B^c.
        Mpz k, below, r, mu;
        mpz_ui_pow_ui(k.get(), 2, 64 * n);
        mpz_ui_pow_ui(below.get(), 2, 64 * (n - t));
        mpz_sub(k.get(), k.get(), below.get());
        mpz_sub_ui(k.get(), k.get(), 1 + random() % 1000);
        mpz_set_ui(r.get(), 1 + random());
        mpz_mul_2exp(r.get(), r.get(), 64 * static_cast<unsigned>(trial / 5));
        mpz_mul(mu.get(), k.get(), modulus.get());
        mpz_add(mu.get(), mu.get(), r.get());
        std::vector<Limb> u(n + c, 0);
        mpz_export(u.data(), nullptr, -1, sizeof(Limb), 0, 0, mu.get());
        expectReciprocalDivision(u, d, inv);
    }
}
