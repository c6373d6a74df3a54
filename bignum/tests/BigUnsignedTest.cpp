// BigUnsigned: storage policy, normal form, aliasing, and the exact error texts with the state
// they leave behind.

#include "BlockTestHelpers.h"
#include "ExpectThrowsText.h"

#include "bignum/BigUnsigned.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <utility>
#include <vector>

using namespace bignum;

namespace {

// Pins down what a caller can observe of BigUnsigned: the value as 32-bit blocks, least
// significant first, and the storage behind it, read through capacity() and the address from
// blocks(). Tests prepare a receiver with number (an exact array) or withCapacity (spare room),
// run an operation and compare value and storage, so an unneeded reallocation can fail a test even
// when the value is right. The recurring rules are that results carry no leading zero blocks, zero
// has length 0, and length stays within capacity. Error cases also check what the receiver holds
// after the throw.
constexpr const char* negativeResult =
    "BigUnsigned::subtract: Negative result in unsigned calculation";
constexpr const char* decrementZero =
    "BigUnsigned::operator --(): Cannot decrement an unsigned zero";

} // namespace

TEST(BigUnsignedStorage, ConstructionAllocatesExactlyWhatTheValueNeeds) {
    const BigUnsigned zero(0u);
    EXPECT_EQ(zero.capacity(), 0u);
    EXPECT_EQ(zero.length(), 0u);
    EXPECT_EQ(zero.blocks(), nullptr);

    const BigUnsigned top(maxBlock);
    EXPECT_EQ(top.capacity(), 1u);
    EXPECT_BLOCKS(top, maxBlock);

    const BigUnsigned widened(std::uint16_t{65535});
    EXPECT_EQ(widened.capacity(), 1u);
    EXPECT_BLOCKS(widened, 65535u);

    const BigUnsigned trimmed = number({7, 0, 0});
    EXPECT_EQ(trimmed.capacity(), 1u) << "fromBlocks drops leading zero blocks";
    EXPECT_BLOCKS(trimmed, 7u);
}

TEST(BigUnsignedStorage, ConstructionFromEveryIntegerTypeWithoutAmbiguity) {
    // Each value gets exactly the blocks it needs; a plain int literal is accepted.
    EXPECT_BLOCKS(BigUnsigned(5), 5u);
    EXPECT_EQ(BigUnsigned(0).blocks(), nullptr);
    EXPECT_BLOCKS(BigUnsigned(static_cast<unsigned char>(200)), 200u);
    // 0x100000002 is 2^32 + 2, which splits into the low block 2 and the high block 1.
    EXPECT_BLOCKS(BigUnsigned(std::int64_t{0x100000002}), 2u, 1u);
    const BigUnsigned wide(~std::uint64_t{0});
    EXPECT_EQ(wide.capacity(), 2u);
    EXPECT_BLOCKS(wide, maxBlock, maxBlock);
    // The size follows the value, not the width of the argument's type.
    EXPECT_EQ(BigUnsigned(std::uint64_t{7}).capacity(), 1u);
    // The low 32 bits of -(2^40) and of the minimum are all zero, so a check on the low block
    // alone would miss them; the minimum also has no positive counterpart in long long.
    for (const long long negative : {-1LL, -(1LL << 40), std::numeric_limits<long long>::min()}) {
        expectThrowsText([&] { BigUnsigned x(negative); },
                         "BigUnsigned::BigUnsigned: Cannot construct from a negative value");
    }
}

TEST(BigUnsignedStorage, CopyIsSizedBySourceLengthNotCapacity) {
    const BigUnsigned source = withCapacity({1, 2}, 5);
    // Guards the premise: if withCapacity lost its spare room, the copy's capacity of 2 would
    // prove nothing.
    ASSERT_EQ(source.capacity(), 5u);
    const BigUnsigned copy(source);
    EXPECT_EQ(copy.capacity(), 2u);
    EXPECT_BLOCKS(copy, 1u, 2u);
    EXPECT_NE(copy.blocks(), source.blocks());

    const BigUnsigned zero;
    const BigUnsigned zeroCopy(zero);
    EXPECT_EQ(zeroCopy.capacity(), 0u);
    EXPECT_EQ(zeroCopy.length(), 0u);
}

TEST(BigUnsignedStorage, AssignmentReusesArrayWhenLargeEnoughElseReplacesItExactly) {
    const BigUnsigned three = number({1, 2, 3});

    BigUnsigned roomy = withCapacity({9}, 5);
    const Block* roomyArray = roomy.blocks();
    roomy = three;
    EXPECT_EQ(roomy.blocks(), roomyArray);
    EXPECT_EQ(roomy.capacity(), 5u);
    EXPECT_BLOCKS(roomy, 1u, 2u, 3u);

    BigUnsigned tight = number({4, 5});
    tight = three;
    EXPECT_EQ(tight.capacity(), 3u);
    EXPECT_BLOCKS(tight, 1u, 2u, 3u);

    const Block* before = tight.blocks();
    // Self-assignment has to leave the array in place; freeing it before copying would lose the
    // source.
    tight = tight;
    EXPECT_EQ(tight.blocks(), before);
    EXPECT_BLOCKS(tight, 1u, 2u, 3u);

    // A shorter value keeps the larger capacity.
    tight = number({8});
    // The right-hand side was a temporary with a one-block array; taking over that array would
    // have left capacity 1.
    EXPECT_EQ(tight.capacity(), 3u);
    EXPECT_BLOCKS(tight, 8u);
}

TEST(BigUnsignedStorage, EnsureCapacityGrowsOnlyWhenTooSmallAndKeepsLength) {
    BigUnsigned x = number({1, 2});
    x.ensureCapacity(2);
    EXPECT_EQ(x.capacity(), 2u);
    EXPECT_BLOCKS(x, 1u, 2u);
    x.ensureCapacity(4);
    EXPECT_EQ(x.capacity(), 4u);
    EXPECT_EQ(x.length(), 2u) << "length is never changed (the contents are lost)";

    BigUnsigned y = number({1, 2});
    y.ensureCapacityPreserving(6);
    EXPECT_EQ(y.capacity(), 6u);
    EXPECT_BLOCKS(y, 1u, 2u);
    y.ensureCapacityPreserving(3);
    EXPECT_EQ(y.capacity(), 6u) << "capacity never shrinks";
}

TEST(BigUnsignedStorage, RequestsOfTwoToThe30BlocksFailWithBadAllocAndLeaveASafeNumber) {
    BigUnsigned x = number({1, 2});
    // 2^30 blocks of four bytes are 2^32 bytes, one more than a 32-bit byte count can hold.
    EXPECT_THROW(x.ensureCapacity(1u << 30), std::bad_alloc);
    // The value may be gone after a failed plain growth; what has to hold is that the length stays
    // within the array, or later reads would run past its end.
    EXPECT_LE(x.length(), x.capacity());
    x = number({3, 4, 5}); // still usable, and destroyed cleanly at the end
    EXPECT_BLOCKS(x, 3u, 4u, 5u);

    BigUnsigned y = number({1, 2});
    EXPECT_THROW(y.ensureCapacityPreserving(0xFFFFFFFFu), std::bad_alloc);
    EXPECT_BLOCKS(y, 1u, 2u) << "a failed preserving growth keeps the value";

    BigUnsigned z;
    EXPECT_THROW(z.ensureCapacity(0xFFFFFFFFu), std::bad_alloc);
    EXPECT_EQ(z.capacity(), 0u);
}

TEST(BigUnsignedStorage, MoveConstructionStealsTheArray) {
    BigUnsigned source = withCapacity({1, 2}, 4);
    const Block* array = source.blocks();
    const BigUnsigned moved(std::move(source));
    EXPECT_EQ(moved.blocks(), array);
    EXPECT_EQ(moved.capacity(), 4u);
    // The source must give up the pointer, otherwise both destructors would release the same
    // array.
    EXPECT_EQ(source.length(), 0u);
    EXPECT_EQ(source.capacity(), 0u);
}

TEST(BigUnsignedCompare, LengthsFirstThenBlocksFromTheTop) {
    struct Row {
        BigUnsigned x, y;
        int expected;
    };
    // In the row {1, 2} against {3, 1} the low blocks order the other way, so letting them decide
    // would give the wrong sign.
    const Row rows[] = {
        {number({5}), number({0, 1}), -1},    // fewer blocks
        {number({0, 1}), number({5}), 1},     // more blocks
        {number({1, 2}), number({3, 1}), 1},  // top blocks 2 and 1 decide
        {number({3, 1}), number({1, 2}), -1}, //
        {number({7, 9}), number({7, 9}), 0},  // equal
        {BigUnsigned(), BigUnsigned(), 0},    // two zeros
        {number({maxBlock}), number({1}), 1}, // blocks compare unsigned
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.x.compare(row.y), row.expected)
            << "x " << ::testing::PrintToString(blocksOf(row.x)) << " y "
            << ::testing::PrintToString(blocksOf(row.y));
        EXPECT_EQ(row.x == row.y, row.expected == 0);
    }
}

TEST(BigUnsignedAdd, CarriesAndNormalForm) {
    BigUnsigned r;
    r.add(BigUnsigned(), BigUnsigned());
    EXPECT_EQ(r.length(), 0u);
    EXPECT_EQ(r.capacity(), 0u) << "zero plus zero allocates nothing";

    r.add(number({maxBlock}), number({1}));
    EXPECT_BLOCKS(r, 0u, 1u);
    // The carry crosses both full blocks: (2^64 - 1) + 1 = 2^64.
    r.add(number({maxBlock, maxBlock}), number({1}));
    EXPECT_BLOCKS(r, 0u, 0u, 1u);
    EXPECT_EQ(r.capacity(), 3u);

    BigUnsigned s;
    s.add(number({1, 2}), number({3}));
    EXPECT_BLOCKS(s, 4u, 2u);
    EXPECT_EQ(s.capacity(), 3u) << "ensureCapacity with one more than the longer operand";

    BigUnsigned t;
    t.add(BigUnsigned(), number({1, 2}));
    EXPECT_EQ(t.capacity(), 2u) << "a zero operand: only what the assignment needs";
    EXPECT_BLOCKS(t, 1u, 2u);
}

TEST(BigUnsignedAliasing, ReceiverAsEitherOrBothOperandsComputesThroughATemporary) {
    BigUnsigned x = withCapacity({maxBlock, 1}, 6);
    const Block* array = x.blocks();
    // Doubling 2^32 - 1 gives 2^33 - 2, that is block 2^32 - 2 and carry 1, so the upper block
    // becomes 1 + 1 + 1 = 3.
    x.add(x, x);
    EXPECT_BLOCKS(x, maxBlock - 1, 3u);
    EXPECT_EQ(x.blocks(), array) << "the result is assigned, so the large array is reused";
    EXPECT_EQ(x.capacity(), 6u);

    BigUnsigned y = number({5});
    y.subtract(number({7, 1}), y);
    EXPECT_BLOCKS(y, 2u, 1u);
    EXPECT_EQ(y.capacity(), 2u) << "grown exactly to the result by the assignment";

    BigUnsigned z = number({0, 1});
    z.multiply(z, z);
    EXPECT_BLOCKS(z, 0u, 0u, 1u);

    BigUnsigned w = number({maxBlock});
    // (2^32 - 1)^2 = (2^32 - 2) * 2^32 + 1, the largest product of two blocks.
    w.multiply(number({maxBlock}), w);
    EXPECT_BLOCKS(w, 1u, maxBlock - 1);

    BigUnsigned v = number({3, 4});
    v.subtract(v, v);
    EXPECT_EQ(v.length(), 0u);
}

TEST(BigUnsignedSubtract, BorrowsAndLeadingZeroBlocksDropped) {
    BigUnsigned r;
    r.subtract(number({5, 7, 9}), number({5, 7, 9}));
    EXPECT_EQ(r.length(), 0u);
    r.subtract(number({5, 7, 9}), number({4, 7, 9}));
    EXPECT_BLOCKS(r, 1u);
    // The borrow runs through both zero blocks and uses up the top one, which is then dropped,
    // leaving 2^64 - 1.
    r.subtract(number({0, 0, 1}), number({1}));
    EXPECT_BLOCKS(r, maxBlock, maxBlock);
    r.subtract(number({6, 1}), BigUnsigned());
    EXPECT_BLOCKS(r, 6u, 1u);
}

TEST(BigUnsignedSubtract, NegativeResultFromFewerBlocksLeavesDestinationUntouched) {
    BigUnsigned r = withCapacity({42}, 1);
    // One block against two is decided from the lengths, before the receiver is resized or
    // written.
    expectThrowsText([&] { r.subtract(number({1}), number({0, 1})); }, negativeResult);
    EXPECT_BLOCKS(r, 42u);
    EXPECT_EQ(r.capacity(), 1u);
}

TEST(BigUnsignedSubtract, NegativeResultFoundAfterTheBlockLoopLeavesDestinationZero) {
    BigUnsigned r = number({42});
    // Equal lengths hide the shortfall: 1 - 2 borrows, then 1 - 1 - 1 borrows again with no block
    // left to take from. The receiver's old value 42 is lost by then, so it ends as zero rather
    // than as a partial difference.
    expectThrowsText([&] { r.subtract(number({1, 1}), number({2, 1})); }, negativeResult);
    EXPECT_EQ(r.length(), 0u);
    EXPECT_EQ(r.capacity(), 2u) << "raised to a's length before the shortfall showed";
}

TEST(BigUnsignedSubtract, NegativeResultWhenAliasedKeepsEveryValue) {
    BigUnsigned a = number({1, 1});
    const BigUnsigned b = number({2, 1});
    // With a as both operand and receiver the difference goes to a temporary, so the throw comes
    // before anything is assigned to a.
    expectThrowsText([&] { a.subtract(a, b); }, negativeResult);
    EXPECT_BLOCKS(a, 1u, 1u);
    BigUnsigned c = number({2, 1});
    expectThrowsText([&] { c.subtract(number({1}), c); }, negativeResult);
    EXPECT_BLOCKS(c, 2u, 1u);
}

TEST(BigUnsignedMultiply, ProductsAndStorage) {
    BigUnsigned r = withCapacity({9}, 1);
    const Block* array = r.blocks();
    r.multiply(number({1, 2, 3}), BigUnsigned());
    EXPECT_EQ(r.length(), 0u);
    EXPECT_EQ(r.blocks(), array) << "times zero: nothing allocated or released";

    BigUnsigned one;
    one.multiply(number({1}), number({1}));
    EXPECT_BLOCKS(one, 1u);
    EXPECT_EQ(one.capacity(), 2u) << "ensureCapacity(a.length + b.length), one zero block dropped";

    r.multiply(number({maxBlock}), number({maxBlock}));
    EXPECT_BLOCKS(r, 1u, maxBlock - 1);
    // The one-block path writes two blocks: a one-block array is first replaced (without that,
    // only a sanitizer would see the write past its end).
    EXPECT_EQ(r.capacity(), 2u);
    // 2^32 squared is 2^64: room for four blocks is reserved, and the zero top block is not
    // counted in the length.
    r.multiply(number({0, 1}), number({0, 1}));
    EXPECT_BLOCKS(r, 0u, 0u, 1u);
    // The one-block path and the general path give the same product either way round.
    BigUnsigned p, q;
    // (2^96 - 1)(2^32 - 1) = 2^128 - 2^96 - 2^32 + 1, which gives the blocks 1, max, max, max - 1.
    p.multiply(number({maxBlock, maxBlock, maxBlock}), number({maxBlock}));
    q.multiply(number({maxBlock}), number({maxBlock, maxBlock, maxBlock}));
    EXPECT_BLOCKS(p, 1u, maxBlock, maxBlock, maxBlock - 1);
    EXPECT_EQ(p, q);
    // One block by one block into a receiver with room: the array is kept.
    BigUnsigned small = withCapacity({1}, 5);
    const Block* smallArray = small.blocks();
    small.multiply(number({3}), number({5}));
    EXPECT_BLOCKS(small, 15u);
    small.multiply(number({maxBlock}), number({maxBlock}));
    EXPECT_BLOCKS(small, 1u, maxBlock - 1);
    EXPECT_EQ(small.capacity(), 5u);
    EXPECT_EQ(small.blocks(), smallArray);
}

TEST(BigUnsignedMultiply, LargeProductsKeepTheStorageRules) {
    // Sizes that take the Karatsuba, Toom-3 and transform paths inside: the receiver still gets
    // ensureCapacity(a.length + b.length), an aliased call still assigns from a temporary.
    for (const BigUnsigned::Index n : {100u, 700u, 5000u}) {
        std::vector<Block> blocks(n, maxBlock);
        const BigUnsigned a = BigUnsigned::fromBlocks(blocks.data(), n);
        BigUnsigned r;
        r.multiply(a, a);
        EXPECT_EQ(r.capacity(), 2 * n);
        EXPECT_EQ(r.length(), 2 * n) << "(2^k - 1)^2 has no zero top block";
        // With B = 2^32 the square is B^(2n) - 2B^n + 1: block 0 is 1, blocks 1 to n - 1 are zero,
        // block n is B - 2 and those above are B - 1. The two blocks checked stand on either side
        // of the zero run.
        EXPECT_EQ(r.block(0), 1u);
        EXPECT_EQ(r.block(n), maxBlock - 1);

        BigUnsigned big = withCapacity({1}, 3 * n);
        const Block* array = big.blocks();
        big.multiply(a, a);
        EXPECT_EQ(big.capacity(), 3 * n) << "a large enough array is reused";
        EXPECT_EQ(big.blocks(), array);

        BigUnsigned x = a;
        // x has room for only n blocks, so assigning the 2n-block product has to replace its
        // array.
        x.multiply(x, x);
        EXPECT_EQ(x, r);
        EXPECT_EQ(x.capacity(), 2 * n) << "replaced by the temporary's exact length";
    }
}

TEST(BigUnsignedIncrement, StopsAtFirstBlockThatDoesNotWrap) {
    BigUnsigned zero;
    ++zero;
    EXPECT_BLOCKS(zero, 1u);
    EXPECT_EQ(zero.capacity(), 1u);

    BigUnsigned allOnes = number({maxBlock, maxBlock});
    ++allOnes;
    EXPECT_BLOCKS(allOnes, 0u, 0u, 1u);
    EXPECT_EQ(allOnes.capacity(), 3u);

    BigUnsigned roomy = withCapacity({maxBlock}, 4);
    const Block* array = roomy.blocks();
    ++roomy;
    EXPECT_BLOCKS(roomy, 0u, 1u);
    EXPECT_EQ(roomy.blocks(), array) << "no allocation while the capacity suffices";

    BigUnsigned plain = number({5, 7});
    ++plain;
    EXPECT_BLOCKS(plain, 6u, 7u);

    BigUnsigned carryInside = number({maxBlock, 7});
    ++carryInside;
    EXPECT_BLOCKS(carryInside, 0u, 8u);
}

TEST(BigUnsignedDecrement, BorrowsAndDropsAtMostOneBlock) {
    BigUnsigned zero;
    expectThrowsText([&] { --zero; }, decrementZero);
    EXPECT_EQ(zero.length(), 0u);

    BigUnsigned one = number({1});
    --one;
    EXPECT_EQ(one.length(), 0u);
    BigUnsigned twoTo32 = number({0, 1});
    // Only the top block can turn zero, and only if it was 1 with nothing but zero blocks below.
    // Those become 2^32 - 1, so dropping one block is enough to restore normal form.
    --twoTo32;
    EXPECT_BLOCKS(twoTo32, maxBlock);
    BigUnsigned x = number({0, 0, 5});
    --x;
    EXPECT_BLOCKS(x, maxBlock, maxBlock, 4u);
}

TEST(BigUnsignedTo, DigitFitsUpTo65535) {
    // Zero has no block to read, so the conversion has to yield 0 from the length alone.
    EXPECT_EQ(BigUnsigned().to<std::uint16_t>(), 0u);
    EXPECT_EQ(number({65535}).to<std::uint16_t>(), 65535u);
    constexpr const char* tooBig =
        "BigUnsigned::to<Primitive>: Value is too big to fit in the requested type";
    expectThrowsText([] { (void)number({65536}).to<std::uint16_t>(); }, tooBig);
    // The low block 1 would fit; the second block makes the value 2^32 + 1, so the length has to
    // be tested as well.
    expectThrowsText([] { (void)number({1, 1}).to<std::uint16_t>(); }, tooBig);
    // 2^31 is one above the largest std::int32_t, though it fits in one block.
    expectThrowsText([] { (void)number({0x80000000u}).to<std::int32_t>(); }, tooBig);
    EXPECT_EQ(number({maxBlock}).to<std::uint32_t>(), maxBlock);
}
