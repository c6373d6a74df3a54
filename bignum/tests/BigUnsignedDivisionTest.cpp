// BigUnsigned::divideWithRemainder: the early exits, the one-block divisor path, Knuth's general
// path with its rare add-back step, the aliasing rules, and the storage effects of each.

#include "BlockTestHelpers.h"
#include "ExpectThrowsText.h"

#include "bignum/BigUnsigned.h"
#include "bignum/detail/LimbArithmetic.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bignum;

namespace {

// Checks in-place division, where the receiver holds the dividend on entry and the remainder on
// return, while the second argument receives the quotient. The tests state operands block by block
// and compare values together with capacities or array pointers. Short cases spell out the exact
// blocks; the others multiply back through expectDivisionIdentity, and so also rely on multiply,
// add and compare.
constexpr const char* sameVariable =
    "BigUnsigned::divideWithRemainder: Cannot write quotient and remainder into the same variable";

// remainder + quotient * divisor == dividend and remainder < divisor.
void expectDivisionIdentity(const BigUnsigned& dividend, const BigUnsigned& divisor,
                            const BigUnsigned& quotient, const BigUnsigned& remainder) {
    BigUnsigned product, sum;
    product.multiply(quotient, divisor);
    sum.add(product, remainder);
    EXPECT_EQ(sum, dividend);
    // The identity alone would also accept a zero quotient with the whole dividend as remainder;
    // this bound makes the pair unique.
    EXPECT_LT(remainder.compare(divisor), 0);
}

} // namespace

TEST(BigUnsignedDivision, ZeroDivisorEmptiesQuotientAndLeavesDividend) {
    BigUnsigned r = number({5, 6});
    BigUnsigned q = withCapacity({7, 8, 9}, 3);
    const Block* quotientArray = q.blocks();
    r.divideWithRemainder(BigUnsigned(), q);
    EXPECT_EQ(q.length(), 0u);
    EXPECT_EQ(q.blocks(), quotientArray) << "capacity and array stay";
    EXPECT_BLOCKS(r, 5u, 6u);
    EXPECT_EQ(r.capacity(), 2u);
}

TEST(BigUnsignedDivision, DividendWithFewerBlocksGivesZeroQuotientWithoutGrowth) {
    BigUnsigned r = number({5});
    BigUnsigned q = number({1});
    r.divideWithRemainder(number({1, 1}), q);
    EXPECT_EQ(q.length(), 0u);
    EXPECT_BLOCKS(r, 5u);
    EXPECT_EQ(r.capacity(), 1u);
}

// The early exit looks at block counts, not values: 2^32 + 5 is below 2^32 + 6, yet both have two
// blocks, so storage is still raised to 2 - 2 + 1 = 1 and 2 + 1 = 3 blocks.
TEST(BigUnsignedDivision, EqualLengthButSmallerDividendStillGrowsByOneBlock) {
    BigUnsigned r = number({5, 1});
    BigUnsigned q;
    r.divideWithRemainder(number({6, 1}), q);
    EXPECT_EQ(q.length(), 0u);
    EXPECT_EQ(q.capacity(), 1u) << "ensureCapacity(L - len(D) + 1)";
    EXPECT_BLOCKS(r, 5u, 1u);
    EXPECT_EQ(r.capacity(), 3u) << "ensureCapacityPreserving(L + 1)";
}

TEST(BigUnsignedDivision, OneBlockDivisorPath) {
    const BigUnsigned twoTo64 = number({0, 0, 1});
    BigUnsigned r = twoTo64;
    BigUnsigned q;
    // 2^64 = (2^32 - 1)(2^32 + 1) + 1, hence quotient blocks 1, 1 and remainder 1.
    r.divideWithRemainder(number({maxBlock}), q);
    EXPECT_BLOCKS(q, 1u, 1u);
    EXPECT_BLOCKS(r, 1u);
    EXPECT_EQ(r.capacity(), 4u);
    EXPECT_EQ(q.capacity(), 3u);

    r = twoTo64;
    r.divideWithRemainder(number({1}), q);
    EXPECT_EQ(q, twoTo64);
    EXPECT_EQ(q.length(), 3u) << "no leading zero block";
    EXPECT_EQ(r.length(), 0u);

    BigUnsigned small = number({7});
    small.divideWithRemainder(number({9}), q);
    EXPECT_EQ(q.length(), 0u);
    EXPECT_BLOCKS(small, 7u);
}

TEST(BigUnsignedDivision, GeneralPathNormalisesAndKeepsStorageEffects) {
    // Divisor without its top bit set, so the shift of step D1 is exercised.
    const BigUnsigned dividend = number({0x89ABCDEFu, 0x01234567u, 0xFEDCBA98u, 0x76543210u, 3});
    const BigUnsigned divisor = number({0x11111111u, 0x2});
    BigUnsigned r = dividend;
    BigUnsigned q;
    r.divideWithRemainder(divisor, q);
    expectDivisionIdentity(dividend, divisor, q, r);
    EXPECT_EQ(r.capacity(), 6u);
    EXPECT_EQ(q.capacity(), 4u);
    // The top dividend block 3 exceeds the top divisor block 2, so the highest of the 5 - 2 + 1
    // quotient blocks is non-zero.
    EXPECT_EQ(q.length(), 4u);
    EXPECT_LE(r.length(), 2u);
}

TEST(BigUnsignedDivision, KnuthAddBackStepIsReachedAndCorrect) {
    // With v's top bit set, qhat = 2^64 - 1 passes the two-limb test but is one too large: the
    // subtraction goes negative and D6 adds v back.
    using detail::Limb;
    constexpr Limb top = Limb{1} << 63;
    constexpr Limb maxLimb = ~Limb{0};
    // With b = 2^64 the lower quotient digit is estimated as ((top - 1) * b + top) / top = b - 1.
    // Subtracting (b - 1) * v leaves 1 - b, so v is added back once and the digit falls to b - 2.
    // Afterwards u holds the remainder in its low three limbs and the quotient above them.
    std::vector<Limb> u = {0, 0, top, top - 1, 0};
    const std::vector<Limb> v = {1, 0, top};
    EXPECT_EQ(detail::divideLimbsNormalised(u.data(), 5, v.data(), 3, detail::LimbDivisor(top)),
              1u);
    EXPECT_EQ(u, (std::vector<Limb>{2, maxLimb, top - 1, maxLimb - 1, 0}));

    const BigUnsigned dividend = number({0, 0, 0x80000000u, 0x7FFFFFFFu});
    BigUnsigned r = dividend;
    BigUnsigned q;
    // The same pattern in 32-bit blocks: the quotient is 2^32 - 2, one below the estimate
    // 0x7FFFFFFF80000000 / 0x80000000 = 2^32 - 1.
    r.divideWithRemainder(number({1, 0, 0x80000000u}), q);
    EXPECT_BLOCKS(q, 0xFFFFFFFEu);
    EXPECT_BLOCKS(r, 2u, maxBlock, 0x7FFFFFFFu);
}

TEST(BigUnsignedDivision, DivisorAsDividendOrQuotientIsCopiedFirst) {
    BigUnsigned r = number({3, 4, 5});
    BigUnsigned q;
    r.divideWithRemainder(r, q);
    EXPECT_BLOCKS(q, 1u);
    EXPECT_EQ(r.length(), 0u);

    const BigUnsigned dividend = number({1, 2, 3, 4});
    r = dividend;
    BigUnsigned d = number({9, 1});
    r.divideWithRemainder(d, d);
    // d now holds the quotient, so the divisor has to be stated afresh for the check.
    expectDivisionIdentity(dividend, number({9, 1}), d, r);
}

TEST(BigUnsignedDivision, SameQuotientAndRemainderIsRefusedBeforeAnythingElse) {
    BigUnsigned r = number({3, 4});
    expectThrowsText([&] { r.divideWithRemainder(number({1}), r); }, sameVariable);
    expectThrowsText([&] { r.divideWithRemainder(r, r); }, sameVariable);
    // A zero divisor would otherwise take its early exit and empty r.
    expectThrowsText([&] { r.divideWithRemainder(BigUnsigned(), r); }, sameVariable);
    EXPECT_BLOCKS(r, 3u, 4u);
    EXPECT_EQ(r.capacity(), 2u);
}
