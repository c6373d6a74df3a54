// The limb kernel's loops: the reciprocal divisor, the rare add-back step of the long division,
// carries and borrows in place, products by one limb, shifts and the block conversion. Products
// of arrays are in LimbMultiplicationTest; long division and text through GMP elsewhere.

#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/Wide.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace bignum;

using bignum::detail::Limb;
using bignum::detail::LimbDivisor;
using bignum::detail::Wide;

// Compares divide with the compiler's 128-bit division. Each divisor has its top bit set, and each
// high limb is below d, which keeps the quotient within one limb; high = d - 1 gives the largest
// quotients.
TEST(LimbDivisor, ReciprocalDivisionMatchesHardwareDivisionAtTheEdges) {
    constexpr std::uint64_t seed = 77;
    std::mt19937_64 random(seed);
    const Limb max = ~Limb{0};
    std::vector<Limb> divisors = {Limb{1} << 63, max, (Limb{1} << 63) + 1, 10000000000000000000u};
    for (int i = 0; i < 200; ++i) {
        divisors.push_back(random() | (Limb{1} << 63));
    }
    for (const Limb d : divisors) {
        const LimbDivisor divisor(d);
        const Limb highs[] = {0, 1, d - 1, d / 2, random() % d};
        const Limb lows[] = {0, max, random()};
        for (const Limb high : highs) {
            for (const Limb low : lows) {
                const Wide n = (static_cast<Wide>(high) << 64) | low;
                Limb remainder = 0;
                const Limb quotient = divisor.divide(high, low, remainder);
                ASSERT_EQ(quotient, static_cast<Limb>(n / d)) << "seed " << seed << " d " << d;
                ASSERT_EQ(remainder, static_cast<Limb>(n % d)) << "seed " << seed << " d " << d;
            }
        }
    }
}

TEST(LimbLongDivision, AddBackStepIsReachedAndCorrect) {
    // qhat = 2^64 - 1 passes the two-limb test but is one too large: D6 adds v back.
    const Limb top = Limb{1} << 63;
    // Limbs are least significant first. With B = 2^64, the last window starts with (top - 1)B +
    // top = top(B - 1), so qhat is B - 1 with nothing left over. The divisor's zero second limb
    // cannot expose the error; its low limb 1 makes the product exceed the window by B - 1.
    std::vector<Limb> u = {0, 0, top, top - 1, 0};
    const std::vector<Limb> v = {1, 0, top};
    const LimbDivisor vTop(top);
    EXPECT_EQ(detail::divideLimbsNormalised(u.data(), 5, v.data(), 3, vTop), 1u);
    // The low three limbs hold the remainder and the two above them the quotient. Adding v back
    // turns -(B - 1) into top B^2 - B + 2, which is the limbs 2, 2^64 - 1 and top - 1, and lowers
    // the quotient limb to B - 2.
    EXPECT_EQ(u, (std::vector<Limb>{2, ~Limb{0}, top - 1, ~Limb{0} - 1, 0}));
}

TEST(LimbLongDivision, QhatIsClampedWhenTheWindowTopEqualsTheDivisorTop) {
    // At j = 0 the window's top limb equals v's top limb, so the estimate would not fit a limb.
    const Limb top = Limb{1} << 63;
    // At j = 1 the window top:3 is below the divisor top:5, so that quotient limb is 0 and the
    // window stays as it is for j = 0.
    std::vector<Limb> u = {7, 3, top, 0};
    const std::vector<Limb> v = {5, top};
    EXPECT_EQ(detail::divideLimbsNormalised(u.data(), 4, v.data(), 2, LimbDivisor(top)), 0u);
    // With B = 2^64, (B - 1)(top B + 5) taken from top B^2 + 3B + 7 leaves (top - 2)B + 12. This
    // is below the divisor, so the clamped B - 1 is already the right quotient limb.
    EXPECT_EQ(u, (std::vector<Limb>{12, top - 2, ~Limb{0}, 0}));
}

// u = q v + r built from chosen quotients and remainders, divided back: every estimate edge of
// the three-by-two step (divisor tops 2^63 and 2^64 - 1, second limbs 0 and all ones, windows
// whose top two limbs equal the divisor's, quotient limbs 2^64 - 1 and 0) must give q and r.
TEST(LimbLongDivision, QuotientAndRemainderComeBackAtTheEstimateEdges) {
    constexpr std::uint64_t seed = 1009;
    std::mt19937_64 random(seed);
    const Limb max = ~Limb{0};
    const Limb half = Limb{1} << 63;
    for (const std::size_t n : {std::size_t{2}, std::size_t{3}, std::size_t{9}}) {
        for (const Limb top : {half, half + 1, max, random() | half}) {
            for (const Limb second : {Limb{0}, Limb{1}, max, random()}) {
                std::vector<Limb> v(n);
                for (Limb& x : v) {
                    x = random() % 3 == 0 ? max : random();
                }
                // The two top limbs are set last, over the random fill. For n = 2 they are the
                // whole divisor, and n must be at least 2 for the second index to exist.
                v[n - 1] = top;
                v[n - 2] = second;
                constexpr std::size_t qn = 6;
                const std::vector<std::vector<Limb>> quotients = {
                    std::vector<Limb>(qn, max),
                    {max, 0, max, 0, max, 1},
                    {random(), random(), max, max, random(), random()}};
                for (const std::vector<Limb>& q : quotients) {
                    std::vector<Limb> r(n);
                    for (Limb& x : r) {
                        x = random();
                    }
                    // A top limb below the divisor's keeps r below v whatever the lower limbs are.
                    // Otherwise the division would rightly return another quotient and remainder
                    // than the chosen ones.
                    r[n - 1] = random() % 2 == 0 ? top - 1 : random() % top;
                    std::vector<Limb> u(n + qn);
                    detail::multiplyLimbs(u.data(), q.data(), qn, v.data(), n);
                    // No carry can leave the top: r < v gives q v + r < (q + 1) v, and q + 1 is at
                    // most B^qn, so the sum fits n + qn limbs.
                    ASSERT_EQ(detail::addLimbsInPlace(u.data(), n + qn, r.data(), n), 0u);
                    // Works in place: the remainder replaces the low n limbs of u and the quotient
                    // the qn limbs above, which is how the two checks split the array.
                    detail::divideLimbsNormalised(u.data(), n + qn, v.data(), n, LimbDivisor(top));
                    ASSERT_EQ(std::vector<Limb>(u.begin(), u.begin() + n), r)
                        << "seed " << seed << " n " << n << " top " << top << " second " << second;
                    ASSERT_EQ(std::vector<Limb>(u.begin() + n, u.end()), q)
                        << "seed " << seed << " n " << n << " top " << top << " second " << second;
                }
            }
        }
    }
}

TEST(LimbSums, CarriesAndBorrowsRunThroughAllOnesAndZerosInPlace) {
    const Limb max = ~Limb{0};
    // The receiver is the first operand: the borrow chain must read each limb before storing.
    std::vector<Limb> x = {0, 0, 0, 5};
    // The one-limb operand is shorter than the receiver, so the borrow and the carry must run on
    // past its end: 5 B^3 - 1 has three all-ones limbs below a 4.
    const std::vector<Limb> one = {1};
    EXPECT_EQ(detail::subtractLimbsInPlace(x.data(), 4, one.data(), 1), 0u);
    EXPECT_EQ(x, (std::vector<Limb>{max, max, max, 4}));
    EXPECT_EQ(detail::addLimbsInPlace(x.data(), 4, one.data(), 1), 0u);
    EXPECT_EQ(x, (std::vector<Limb>{0, 0, 0, 5}));

    std::vector<Limb> all = {max, max};
    EXPECT_EQ(detail::addLimbs(all.data(), all.data(), 2, one.data(), 1), 1u) << "carry out";
    EXPECT_EQ(all, (std::vector<Limb>{0, 0}));
    EXPECT_EQ(detail::subtractLimbs(all.data(), all.data(), 2, one.data(), 1), 1u) << "borrow out";
    EXPECT_EQ(all, (std::vector<Limb>{max, max}));
    // The receiver is the second operand.
    std::vector<Limb> b = {3, 1};
    const std::vector<Limb> a = {2, 2};
    // The low limbs give 2 - 3, which is 2^64 - 1 with a borrow, and the upper ones 2 - 1 - 1 = 0.
    EXPECT_EQ(detail::subtractLimbs(b.data(), a.data(), 2, b.data(), 2), 0u);
    EXPECT_EQ(b, (std::vector<Limb>{max, 0}));

    std::vector<Limb> c = {max, max, 7};
    EXPECT_EQ(detail::incrementLimbs(c.data(), 3, 1), 0u);
    EXPECT_EQ(c, (std::vector<Limb>{0, 0, 8}));
    EXPECT_EQ(detail::decrementLimbs(c.data(), 3, 1), 0u);
    EXPECT_EQ(c, (std::vector<Limb>{max, max, 7}));
    EXPECT_EQ(detail::compareLimbs(a.data(), c.data(), 2), 1 - 2) << "2:2 against max:max";
    EXPECT_EQ(detail::significantLimbs(std::vector<Limb>{4, 0, 0}.data(), 3), 1u);
}

TEST(LimbProducts, ByOneLimbWithTheLargestCarries) {
    const Limb max = ~Limb{0};
    // Filled with ones so that a product added to the old contents, instead of replacing them,
    // would show: the low limb would be 2, not 1.
    std::vector<Limb> r(5, 1);
    const std::vector<Limb> a(5, max);
    // (2^320 - 1)(2^64 - 1) = 2^384 - 2^320 - 2^64 + 1.
    EXPECT_EQ(detail::multiplyLimbsByLimb(r.data(), a.data(), 5, max), max - 1);
    EXPECT_EQ(r, (std::vector<Limb>{1, max, max, max, max}));
    // Adds the same product to the low limbs just stored: (B^5 - B + 1) + (B^6 - B^5 - B + 1) =
    // B^6 - 2B + 2, so the limb carried out is B - 1.
    EXPECT_EQ(detail::addMultiplyLimbsByLimb(r.data(), a.data(), 5, max), max);
    EXPECT_EQ(r, (std::vector<Limb>{2, max - 1, max, max, max}));
}

TEST(LimbShifts, TableOfShiftsInPlace) {
    const Limb top = Limb{1} << 63;
    struct Row {
        std::vector<Limb> in;
        unsigned s;
        std::vector<Limb> left;
        Limb out;
        std::vector<Limb> right;
    };
    // Shift 0 has its own row because moving bits between limbs by 64 - s would then shift by the
    // full width, which C++ leaves undefined. In the third row, 63 to the right joins the top bit
    // of the low limb with the 1 above it: 1 + 2 = 3.
    const Row rows[] = {
        {{1, top}, 0, {1, top}, 0, {1, top}},
        {{1, top}, 1, {2, 0}, 1, {0, top >> 1}},
        {{top, 1}, 63, {0, top | (top >> 1)}, 0, {3, 0}},
        {{~Limb{0}}, 4, {~Limb{0} << 4}, 15, {~Limb{0} >> 4}},
    };
    for (const Row& row : rows) {
        std::vector<Limb> x = row.in;
        EXPECT_EQ(detail::shiftLimbsLeft(x.data(), x.data(), x.size(), row.s), row.out);
        EXPECT_EQ(x, row.left) << "left by " << row.s;
        // The left shift overwrote x, so the right shift starts again from the input.
        x = row.in;
        detail::shiftLimbsRight(x.data(), x.data(), x.size(), row.s);
        EXPECT_EQ(x, row.right) << "right by " << row.s;
    }
}

TEST(LimbShortDivision, UnnormalisedDivisorsAgainstWideArithmetic) {
    constexpr std::uint64_t seed = 78;
    std::mt19937_64 random(seed);
    for (const Limb d : {Limb{1}, Limb{3}, Limb{10}, Limb{1} << 32, (Limb{1} << 63) + 5,
                         Limb{10000000000000000000u}, random() >> 7}) {
        const unsigned shift = detail::leadingZeros(d);
        // The divisor is scaled until its top bit is set, and the shift is passed along so that
        // the dividend can be scaled to match. The quotient is unchanged by this, and the
        // remainder is expected for the unscaled d.
        const LimbDivisor divisor(d << shift);
        // A top limb of d - 1 gives a zero top quotient limb and passes the largest possible
        // remainder down to the next step.
        std::vector<Limb> u = {random(), random(), random(), d - 1};
        const std::vector<Limb> original = u;
        const Limb remainder = detail::divideLimbsByLimb(u.data(), u.data(), 4, divisor, shift);
        // Check q d + r = u limb by limb from the top, by schoolbook long division in 128 bits.
        Wide rest = 0;
        for (std::size_t i = 4; i-- > 0;) {
            // rest stays below d, so current / d fits one limb and the cast in the check loses
            // nothing.
            const Wide current = (rest << 64) | original[i];
            ASSERT_EQ(u[i], static_cast<Limb>(current / d)) << "seed " << seed << " d " << d;
            rest = current % d;
        }
        EXPECT_EQ(remainder, static_cast<Limb>(rest)) << "seed " << seed << " d " << d;
    }
}

TEST(LimbConversion, OddBlockCountsFillTheTopHalfWithZero) {
    const std::uint32_t blocks[] = {1, 2, 3};
    // Preset to all ones so that an upper half left unwritten would show: three blocks fill one
    // and a half limbs, and limbs[1] must be exactly 3.
    Limb limbs[2] = {~Limb{0}, ~Limb{0}};
    ASSERT_EQ(detail::limbsForBlocks(3), 2u);
    detail::blocksToLimbs(limbs, blocks, 3);
    EXPECT_EQ(limbs[0], (Limb{2} << 32) | 1);
    EXPECT_EQ(limbs[1], 3u);
    std::uint32_t back[3] = {};
    // The block count, not the limb count, bounds the output: two limbs hold four blocks, but back
    // has room for three.
    detail::limbsToBlocks(back, limbs, 3);
    EXPECT_EQ(back[2], 3u);
    EXPECT_EQ(back[1], 2u);
}
