// The one decimal-text helper: the same text as a default stream, and the cancellable form,
// which gives up between the pieces of a conversion once its flag is set.

#include "GmpReference.h"

#include "bignum/BigInteger.h"
#include "bignum/DecimalText.h"
#include "bignum/StreamOutput.h"
#include "bignum/detail/LimbArithmetic.h"
#include "bignum/detail/RadixConversion.h"

#include "bignum/tests/CancellationReadings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace bignum;
using gmp_reference::Mpz;
using gmp_reference::OperandGenerator;

namespace {

BigUnsigned randomValue(std::uint64_t seed, BigUnsigned::Index length) {
    OperandGenerator generate(seed);
    std::vector<Block> blocks(length);
    for (Block& b : blocks) {
        b = static_cast<Block>(generate.next());
    }
    blocks.back() |= 1;
    return BigUnsigned::fromBlocks(blocks.data(), length);
}

std::string streamed(const BigInteger& x) {
    std::ostringstream os;
    os << x;
    return os.str();
}

// Zero, both signs, one block, and sizes on both sides of the divisions by reciprocal.
TEST(DecimalText, EveryFormWritesWhatADefaultStreamWrites) {
    OperandGenerator generate(4099);
    std::vector<BigInteger> values = {BigInteger(), BigInteger(-12345), BigInteger(4294967295u)};
    for (const BigUnsigned::Index blocks : {3u, 40u, 900u, 5000u}) {
        values.push_back(generate.signedValue(blocks));
    }
    const std::atomic<bool> running{false};
    for (const BigInteger& x : values) {
        const std::string expected = streamed(x);
        EXPECT_EQ(toDecimalString(x), expected);
        EXPECT_EQ(toDecimalString(x, running), expected);
        if (x.sign() != BigInteger::negative) {
            EXPECT_EQ(toDecimalString(x.magnitude()), expected);
            EXPECT_EQ(toDecimalString(x.magnitude(), running), expected);
        }
    }
}

TEST(DecimalText, ASetFlagGivesNoTextEvenForZero) {
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(toDecimalString(BigInteger(), cancelled), std::nullopt);
    EXPECT_EQ(toDecimalString(BigUnsigned(7u), cancelled), std::nullopt);
}

// Sets the flag on the first run of digits, so that the conversion meets it mid-way: the top
// divisions are done, most pieces are not.
class CancellingSink final : public detail::DigitSink {
public:
    explicit CancellingSink(std::atomic<bool>& cancel) : cancel_(cancel) {}
    void put(const detail::Digit*, std::size_t count) override {
        received += count;
        cancel_ = true;
    }
    std::size_t received = 0;

private:
    std::atomic<bool>& cancel_;
};

// 1,500 blocks divide by Knuth's algorithm only, 20,000 also through reciprocals whose products
// are transforms.
TEST(DecimalText, AFlagSetMidwayStopsTheConversionBeforeItsNextPiece) {
    for (const BigUnsigned::Index blocks : {1500u, 20000u}) {
        const BigUnsigned x = randomValue(8209, blocks);
        Mpz reference;
        gmp_reference::toMpz(x, reference);
        const std::size_t digits = gmp_reference::text(reference, 10).size();
        std::atomic<bool> cancel{false};
        CancellingSink sink(cancel);
        EXPECT_THROW(detail::convertToBase(x.blocks(), x.length(), 10, sink, &cancel),
                     detail::Cancelled)
            << blocks << " blocks";
        EXPECT_GT(sink.received, 0u) << blocks << " blocks";
        EXPECT_LT(sink.received, digits / 4) << blocks << " blocks";
    }
}

// A flag set from another thread while a long conversion is halfway, by its readings of the
// flag: inside the long divisions.
TEST(DecimalText, AFlagSetFromAnotherThreadAbandonsALongConversion) {
    const BigUnsigned x = randomValue(65537, 600000);
    bignum::test_support::CancellationReadings readings;
    ASSERT_TRUE(toDecimalString(x, readings.cancellation()).has_value());
    const std::uint64_t total = readings.readings();
    ASSERT_GT(total, 4u);
    readings.restart(total / 2);
    std::thread canceller([&] {
        if (readings.waitForReading())
            readings.cancel = true;
    });
    const std::optional<std::string> text = toDecimalString(x, readings.cancellation());
    readings.finish();
    canceller.join();
    EXPECT_TRUE(readings.reached.load());
    EXPECT_EQ(text, std::nullopt);
}

} // namespace
