// Numbers whose blocks live in the caller's storage: every operation into them against GMP, the
// aliased forms included; every request above the capacity refused with the number unchanged and
// nothing written past the storage; the counter's window and its carries in place.

#include "AliasedForms.h"
#include "ExpectThrowsText.h"
#include "GmpReference.h"

#include "bignum/BigInteger.h"
#include "bignum/BigUnsigned.h"
#include "bignum/StreamOutput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace bignum;

using gmp_reference::checkDivisorAsQuotient;
using gmp_reference::checkEveryReceiver;
using gmp_reference::checkSquare;
using gmp_reference::Mpz;
using gmp_reference::OperandGenerator;
using gmp_reference::sameValue;
using gmp_reference::toMpz;

namespace {

constexpr Block top = 0xFFFFFFFFu;
constexpr Block guard = 0xA5A5A5A5u;
constexpr const char* tooSmall = "BigUnsigned: Fixed storage is too small";

// A caller's array of `capacity` blocks with guard blocks on both sides, to see any write
// outside it.
class Storage {
public:
    explicit Storage(BigUnsigned::Index capacity) : blocks_(capacity + 2, guard) {}
    BigUnsigned::FixedStorage fixed() {
        return {blocks_.data() + 1, static_cast<BigUnsigned::Index>(blocks_.size() - 2)};
    }
    const Block* inside() const { return blocks_.data() + 1; }
    bool guardsIntact() const { return blocks_.front() == guard && blocks_.back() == guard; }

private:
    std::vector<Block> blocks_;
};

// Still in its own storage, at the capacity it was given.
template <class Number>
void expectInStorage(const Number& x, const Storage& storage, BigUnsigned::Index capacity) {
    const BigUnsigned& magnitude = [&]() -> const BigUnsigned& {
        if constexpr (std::is_same_v<Number, BigInteger>)
            return x.magnitude();
        else
            return x;
    }();
    EXPECT_TRUE(magnitude.hasFixedStorage());
    EXPECT_EQ(magnitude.blocks(), storage.inside());
    EXPECT_EQ(magnitude.capacity(), capacity);
    EXPECT_TRUE(storage.guardsIntact());
}

// Capacity for any result below: operands of up to 9 blocks (70 every tenth round).
constexpr BigUnsigned::Index roomy = 2 * 70 + 2;

TEST(FixedStorage, EveryOperationIntoItMatchesGmpAliasedFormsIncluded) {
    OperandGenerator generate(20261101);
    Storage rs(roomy), xs(roomy), qs(roomy), irs(roomy), ixs(roomy), iqs(roomy);
    BigUnsigned r(rs.fixed()), x(xs.fixed()), quotient(qs.fixed());
    BigInteger ir(irs.fixed()), ix(ixs.fixed()), iquotient(iqs.fixed());
    for (int round = 0; round < 1500; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const BigUnsigned::Index maxLength = round % 10 == 0 ? 70 : 9;
        const BigUnsigned a = generate.unsignedValue(maxLength);
        const BigUnsigned b = generate.unsignedValue(round % 3 == 0 ? 2 : maxLength);
        Mpz ma, mb, expected, remainder;
        toMpz(a, ma);
        toMpz(b, mb);
        mpz_add(expected.get(), ma.get(), mb.get());
        checkEveryReceiver(r, x, a, b, expected, gmp_reference::add, "add");
        mpz_mul(expected.get(), ma.get(), mb.get());
        checkEveryReceiver(r, x, a, b, expected, gmp_reference::multiply, "multiply");
        mpz_mul(expected.get(), ma.get(), ma.get());
        checkSquare(r, x, a, expected);
        if (a.compare(b) >= 0) {
            mpz_sub(expected.get(), ma.get(), mb.get());
            checkEveryReceiver(r, x, a, b, expected, gmp_reference::subtract, "subtract");
        }
        if (!b.isZero()) {
            mpz_tdiv_qr(expected.get(), remainder.get(), ma.get(), mb.get());
            checkDivisorAsQuotient(r, quotient, a, b, expected, remainder);
        }
        r = a;
        ++r;
        mpz_add_ui(expected.get(), ma.get(), 1);
        EXPECT_TRUE(sameValue(r, expected)) << "++";
        if (!a.isZero()) {
            r = a;
            --r;
            mpz_sub_ui(expected.get(), ma.get(), 1);
            EXPECT_TRUE(sameValue(r, expected)) << "--";
        }

        const BigInteger sa = generate.signedValue(maxLength), sb = generate.signedValue(maxLength);
        toMpz(sa, ma);
        toMpz(sb, mb);
        mpz_add(expected.get(), ma.get(), mb.get());
        checkEveryReceiver(ir, ix, sa, sb, expected, gmp_reference::add, "signed add");
        mpz_sub(expected.get(), ma.get(), mb.get());
        checkEveryReceiver(ir, ix, sa, sb, expected, gmp_reference::subtract, "signed subtract");
        mpz_mul(expected.get(), ma.get(), mb.get());
        checkEveryReceiver(ir, ix, sa, sb, expected, gmp_reference::multiply, "signed multiply");
        if (sb.sign() != BigInteger::zero) {
            mpz_fdiv_qr(expected.get(), remainder.get(), ma.get(), mb.get());
            checkDivisorAsQuotient(ir, iquotient, sa, sb, expected, remainder);
        }
        ir = sa;
        ++ir;
        mpz_add_ui(expected.get(), ma.get(), 1);
        EXPECT_TRUE(sameValue(ir, expected)) << "signed ++";
        if (::testing::Test::HasFailure())
            return;
    }
    expectInStorage(r, rs, roomy);
    expectInStorage(x, xs, roomy);
    expectInStorage(quotient, qs, roomy);
    expectInStorage(ir, irs, roomy);
    expectInStorage(ix, ixs, roomy);
    expectInStorage(iquotient, iqs, roomy);
}

// Each request above the capacity is refused with the exact text before anything changes: the
// number keeps its value and its storage, and nothing is written past the storage. Each row
// starts from `before` in storage of `capacity` blocks; in `needed` blocks it succeeds.
TEST(FixedStorage, GrowingPastTheCapacityIsRefusedAndChangesNothing) {
    const BigUnsigned one = 1u, two = BigUnsigned::fromBlocks({0, 1}),
                      big = BigUnsigned::fromBlocks({1, 2, 3});
    struct Row {
        const char* what;
        BigUnsigned::Index capacity, needed;
        BigUnsigned before;
        std::function<void(BigUnsigned&)> operation;
    };
    const Row rows[] = {
        {"++ carries out of the top", 2, 3, BigUnsigned::fromBlocks({top, top}),
         [](BigUnsigned& x) { ++x; }},
        {"++ of zero without room", 0, 1, BigUnsigned(), [](BigUnsigned& x) { ++x; }},
        {"add may carry out of the top", 2, 3, BigUnsigned::fromBlocks({5}),
         [&](BigUnsigned& x) { x.add(two, one); }},
        {"add of a longer operand", 3, 4, BigUnsigned::fromBlocks({5}),
         [&](BigUnsigned& x) { x.add(big, one); }},
        {"multiply needs the sum of the lengths", 3, 4, BigUnsigned::fromBlocks({5}),
         [&](BigUnsigned& x) { x.multiply(two, two); }},
        {"multiply into itself", 3, 4, BigUnsigned::fromBlocks({5, top}),
         [](BigUnsigned& x) { x.multiply(x, x); }},
        {"subtract of a longer operand", 2, 3, BigUnsigned::fromBlocks({5}),
         [&](BigUnsigned& x) { x.subtract(big, one); }},
        {"assignment of a longer number", 2, 3, BigUnsigned::fromBlocks({5}),
         [&](BigUnsigned& x) { x = big; }},
        {"division: the dividend needs a block more", 3, 4, BigUnsigned::fromBlocks({1, 2, 3}),
         [&](BigUnsigned& x) {
             BigUnsigned quotient;
             x.divideWithRemainder(two, quotient);
         }},
        {"division: the quotient's storage", 1, 2, BigUnsigned(),
         [&](BigUnsigned& q) {
             BigUnsigned dividend = big;
             dividend.divideWithRemainder(two, q);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Storage storage(row.capacity);
        BigUnsigned x(storage.fixed());
        if (!row.before.isZero())
            x = row.before;
        expectThrowsText([&] { row.operation(x); }, tooSmall);
        EXPECT_EQ(x, row.before);
        expectInStorage(x, storage, row.capacity);

        Storage larger(row.needed);
        BigUnsigned y(larger.fixed());
        if (!row.before.isZero())
            y = row.before;
        row.operation(y);
        expectInStorage(y, larger, row.needed);
    }
}

// The worker's counter: stores into the lowest block through its window, then the general ++
// carries across the window's top into the upper blocks, all in the storage, at 2^32, 2^64 and
// 2^96, up to the capacity and not past it.
TEST(FixedStorage, CountsThroughTheWindowAndCarriesInPlace) {
    struct Row {
        const char* what;
        BigUnsigned from, end;
    };
    const Row rows[] = {
        {"crosses 2^32", BigUnsigned::fromBlocks({top - 3}), BigUnsigned::fromBlocks({2, 1})},
        {"crosses 2^64", BigUnsigned::fromBlocks({top - 3, top}),
         BigUnsigned::fromBlocks({2, 0, 1})},
        {"crosses 2^96", BigUnsigned::fromBlocks({top - 3, top, top}),
         BigUnsigned::fromBlocks({2, 0, 0, 1})},
        {"carries into a middle block", BigUnsigned::fromBlocks({top - 3, 4, 9}),
         BigUnsigned::fromBlocks({2, 5, 9})},
        {"up to the end inside the block", BigUnsigned::fromBlocks({7, 0, 1}),
         BigUnsigned::fromBlocks({12, 0, 1})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const BigUnsigned::Index capacity = row.end.length(); // the counter never passes its end
        Storage storage(capacity);
        BigInteger counter(storage.fixed());
        const BigInteger end(row.end, BigInteger::positive);
        counter = BigInteger(row.from, BigInteger::positive);
        BigInteger general = counter;
        while (counter < end) {
            const BigUnsigned::LowBlockWindow window = counter.lowBlockWindowBelow(end);
            for (Block v = window.value() + 1; v != window.stop(); ++v) {
                window.store(v);
                ++general;
                ASSERT_EQ(counter, general);
            }
            ++counter; // out of the window: a carry or the end
            ++general;
            ASSERT_EQ(counter, general);
        }
        EXPECT_EQ(counter, end);
        expectInStorage(counter, storage, capacity);
    }

    Storage full(3);
    BigInteger counter(full.fixed());
    counter = BigInteger(BigUnsigned::fromBlocks({top, top, top}), BigInteger::positive);
    expectThrowsText([&] { ++counter; }, tooSmall);
    EXPECT_EQ(counter, BigInteger(BigUnsigned::fromBlocks({top, top, top}), BigInteger::positive));
    expectInStorage(counter, full, 3);
}

// A copy owns its blocks; a move hands the caller's storage on and leaves the source as an
// empty zero; destroying either never releases the caller's storage (a sanitizer would see it).
TEST(FixedStorage, CopiesOwnTheirBlocksAndMovesHandTheStorageOn) {
    Storage storage(4);
    BigUnsigned x(storage.fixed());
    x = BigUnsigned::fromBlocks({1, 2, 3});
    const BigUnsigned copy = x;
    EXPECT_FALSE(copy.hasFixedStorage());
    EXPECT_NE(copy.blocks(), storage.inside());
    EXPECT_EQ(copy, x);

    BigUnsigned moved = std::move(x);
    expectInStorage(moved, storage, 4);
    EXPECT_EQ(moved, copy);
    EXPECT_TRUE(x.isZero()); // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_FALSE(x.hasFixedStorage());
    EXPECT_EQ(x.capacity(), 0u);

    Storage signedStorage(2);
    BigInteger i(signedStorage.fixed());
    i = BigInteger(-5);
    const BigInteger movedInteger = std::move(i);
    EXPECT_EQ(movedInteger, BigInteger(-5));
    EXPECT_EQ(movedInteger.magnitude().blocks(), signedStorage.inside());
}

} // namespace
