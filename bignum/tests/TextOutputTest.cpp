// BigUnsignedInABase (digit estimate, digits, string conversion) and operator << (the stream's
// flags, prefixes, field width, errors).

#include "BlockTestHelpers.h"
#include "ExpectThrowsText.h"

#include "bignum/BigInteger.h"
#include "bignum/BigUnsignedInABase.h"
#include "bignum/StreamOutput.h"

#include <gtest/gtest.h>

#include <ios>
#include <sstream>
#include <string>

using namespace bignum;

namespace {

// Expected text when none of dec, hex and oct is set. The last test provokes it by clearing
// basefield, once with an unsigned and once with a negative number.
constexpr const char* noBase =
    "std::ostream << BigUnsigned: Could not determine the desired base from output-stream flags";

// Labels a row's flags in failure messages. Names come out in the order of the table, however the
// flags were combined: showbase | hex gives "hex|showbase". Flags outside the table are left out,
// and "none" means that none of the five was set.
std::string flagNames(std::ios_base::fmtflags flags) {
    std::string names;
    const std::pair<std::ios_base::fmtflags, const char*> known[] = {
        {std::ios_base::dec, "dec"},
        {std::ios_base::hex, "hex"},
        {std::ios_base::oct, "oct"},
        {std::ios_base::showbase, "showbase"},
        {std::ios_base::uppercase, "uppercase"}};
    for (const auto& [flag, name] : known) {
        if (flags & flag) {
            names += names.empty() ? name : std::string("|") + name;
        }
    }
    return names.empty() ? "none" : names;
}

std::string written(const BigInteger& x, std::ios_base::fmtflags flags, std::streamsize width = 0) {
    std::ostringstream os;
    // flags() replaces the whole set, the stream's default dec included, so a row is tested with
    // exactly the flags it names. unsetf or setf would leave defaults behind.
    os.flags(flags);
    os.width(width);
    os << x;
    return os.str();
}

// Builds the number from a magnitude and a separate sign, so the tables can state their values as
// plain 64-bit integers.
BigInteger signedValue(std::int64_t value) {
    // Negating in unsigned arithmetic wraps modulo 2^64 and so gives the magnitude even of the
    // smallest int64_t, whose signed negation would overflow. For -5 the cast gives 2^64 - 5, and
    // 0 minus that is 5.
    const std::uint64_t m =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // The low 32 bits go first, as blocks are listed least significant first: 2^32 becomes {0, 1}.
    // Zero gets a sign value of its own, neither positive nor negative.
    return BigInteger(number({static_cast<Block>(m), static_cast<Block>(m >> 32)}),
                      value < 0 ? BigInteger::negative
                                : (value == 0 ? BigInteger::zero : BigInteger::positive));
}

} // namespace

TEST(BigUnsignedInABase, DigitEstimateIsTheCapacityAndDigitsAreLeastSignificantFirst) {
    struct Row {
        BigUnsigned x;
        Base base;
        BigUnsigned::Index capacity, length;
        const char* text;
    };
    // The capacities fit the bits of whole 32-bit blocks divided by the whole bits one digit
    // holds, rounded up. Base 10 counts 3 bits a digit: 32 / 3 gives 11 for ten real digits. The
    // value 2^32 takes two blocks, so base 16 reserves 64 / 4 = 16 places for 9 digits. length is
    // the count without the unused places.
    const Row rows[] = {
        {BigUnsigned(), 10, 0, 0, "0"},
        {number({maxBlock}), 10, 11, 10, "4294967295"},
        {number({maxBlock}), 16, 8, 8, "FFFFFFFF"},
        {number({maxBlock}), 8, 11, 11, "37777777777"},
        {number({maxBlock}), 2, 32, 32, "11111111111111111111111111111111"},
        {number({maxBlock}), 36, 7, 7, "1Z141Z3"},
        {number({0, 1}), 16, 16, 9, "100000000"},
        {number({0, 1}), 10, 22, 10, "4294967296"},
    };
    for (const Row& row : rows) {
        const BigUnsignedInABase digits(row.x, row.base);
        SCOPED_TRACE("base " + std::to_string(row.base) + ", text " + row.text);
        EXPECT_EQ(digits.capacity(), row.capacity);
        EXPECT_EQ(digits.length(), row.length);
        EXPECT_EQ(digits.base(), row.base);
        EXPECT_EQ(static_cast<std::string>(digits), row.text);
    }
    // The index is the power of the base: digit(0) is the units digit 7, digit(6) the leading 1.
    const BigUnsignedInABase decimal(number({1234567}), 10);
    EXPECT_EQ(decimal.digit(0), 7u);
    EXPECT_EQ(decimal.digit(6), 1u);
}

// With length 0 there is no digit to print, so the "0" has to come from the string conversion
// itself, in every base it supports.
TEST(BigUnsignedInABase, ZeroInEveryBaseHasNoDigits) {
    for (Base base = 2; base <= 36; ++base) {
        const BigUnsignedInABase digits(BigUnsigned(), base);
        EXPECT_EQ(digits.length(), 0u);
        EXPECT_EQ(digits.capacity(), 0u);
        EXPECT_EQ(static_cast<std::string>(digits), "0") << "base " << base;
    }
}

TEST(BigUnsignedInABase, BaseLimits) {
    constexpr const char* baseTooSmall =
        "BigUnsignedInABase(BigUnsigned, Base): The base must be at least 2";
    // Bases 1 and 0 are refused by the constructor itself, before any digits can be asked for.
    expectThrowsText([] { BigUnsignedInABase(number({5}), 1); }, baseTooSmall);
    expectThrowsText([] { BigUnsignedInABase(number({5}), 0); }, baseTooSmall);

    constexpr const char* over36 =
        "BigUnsignedInABase ==> std::string: The default string conversion routines use the symbol "
        "set 0-9, A-Z and therefore support only up to base 36.  You tried a conversion with a "
        "base over 36; write your own string conversion routine.";
    // A base over 36 is fine for the digits and refused only by the string conversion. Here 100 =
    // 2 * 37 + 26, hence two digits, the lower of which has no symbol in 0-9, A-Z.
    const BigUnsignedInABase base37(number({100}), 37);
    EXPECT_EQ(base37.length(), 2u);
    expectThrowsText([&] { (void)static_cast<std::string>(base37); }, over36);
    // Zero is refused as well, although its "0" could be written in any base: the base is tested
    // ahead of the short way for zero.
    const BigUnsignedInABase zero37(BigUnsigned(), 37);
    expectThrowsText([&] { (void)static_cast<std::string>(zero37); }, over36);

    // A digit in base 65535 counts as 15 whole bits, so the estimate is 32 / 15 rounded up, 3, and
    // here all three places are used.
    const BigUnsignedInABase huge(number({maxBlock}), 65535);
    EXPECT_EQ(huge.capacity(), 3u);
    ASSERT_EQ(huge.length(), 3u);
    EXPECT_EQ(huge.digit(0), 0u); // 2^32 - 1 = 1 * 65535^2 + 2 * 65535 + 0
    EXPECT_EQ(huge.digit(1), 2u);
    EXPECT_EQ(huge.digit(2), 1u);
}

TEST(BigUnsignedInABase, SparseDecimalValuesKeepTheirInnerZeros) {
    // 10^a + 10^b + 1: the conversion splits by powers of ten, and whole halves of the pieces
    // below the top are zero (the branch that emits a zero high half without dividing).
    const std::pair<unsigned, unsigned> exponents[] = {{4000, 400}, {2500, 1200}, {1500, 40}};
    for (const auto& [a, b] : exponents) {
        // x starts with the term 1. power runs through 10^1 to 10^a and is added on passing 10^b
        // and once more after the loop, so b must lie from 1 to a.
        BigUnsigned x(1u), power(1u), ten(10u), product;
        for (unsigned i = 1; i <= a; ++i) {
            product.multiply(power, ten);
            power = product;
            if (i == b) {
                x.add(x, power);
            }
        }
        x.add(x, power);
        // The digit of 10^e stands at index a - e of the text. For a = 1500 and b = 40 the ones
        // are at 0, 1460 and 1500, and every other place is zero.
        std::string expected(a + 1, '0');
        expected[0] = '1';
        expected[a - b] = '1';
        expected[a] = '1';
        EXPECT_EQ(static_cast<std::string>(BigUnsignedInABase(x, 10)), expected)
            << "10^" << a << " + 10^" << b << " + 1";
        // A fresh stream is decimal, so the streamed text has to equal the direct conversion.
        std::ostringstream os;
        os << x;
        EXPECT_EQ(os.str(), expected) << "streamed";
    }
}

TEST(StreamOutput, FlagsSelectTheBaseAndPrefix) {
    using std::ios_base;
    struct Row {
        std::int64_t value;
        ios_base::fmtflags flags;
        const char* expected;
    };
    // With several base flags set, dec wins over hex and hex over oct. Zero keeps its prefix, so
    // octal zero is "00". The uppercase flag changes nothing: digits are capitals and the "0x" is
    // small either way. The sign comes before the prefix.
    const Row rows[] = {
        {0, ios_base::dec, "0"},
        {0, ios_base::hex | ios_base::showbase, "0x0"},
        {0, ios_base::oct | ios_base::showbase, "00"},
        {255, ios_base::hex | ios_base::showbase, "0xFF"},
        {255, ios_base::hex | ios_base::showbase | ios_base::uppercase, "0xFF"},
        {255, ios_base::hex, "FF"},
        {8, ios_base::oct | ios_base::showbase, "010"},
        {8, ios_base::oct, "10"},
        {-12345, ios_base::dec, "-12345"},
        {-255, ios_base::hex | ios_base::showbase, "-0xFF"},
        {255, ios_base::dec | ios_base::hex, "255"},
        {255, ios_base::hex | ios_base::oct, "FF"},
        {255, ios_base::dec | ios_base::showbase, "255"},
        {std::int64_t{1} << 32, ios_base::hex, "100000000"},
        {-(std::int64_t{1} << 40), ios_base::dec, "-1099511627776"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(written(signedValue(row.value), row.flags), row.expected)
            << row.value << " with " << flagNames(row.flags);
    }
}

TEST(StreamOutput, DefaultFlagsAreDecimal) {
    std::ostringstream os;
    // Covers both operators without touching the flags: a signed value of two blocks, then an
    // unsigned one.
    os << signedValue(4294967296) << ' ' << number({7});
    EXPECT_EQ(os.str(), "4294967296 7");
}

TEST(StreamOutput, FieldWidthAppliesToTheFirstInsertionOnly) {
    using std::ios_base;
    // Without a prefix the digits are the first insertion and are padded.
    EXPECT_EQ(written(signedValue(255), ios_base::dec, 6), "   255");
    // Zero, too, is written as a digit string and padded like any other.
    EXPECT_EQ(written(signedValue(0), ios_base::dec, 3), "  0");
    // With a prefix or a sign, that one takes the width and the digits follow unpadded.
    EXPECT_EQ(written(signedValue(255), ios_base::hex | ios_base::showbase, 6), "    0xFF");
    // The minus takes all 6 columns, five spaces and itself, and 255 follows, so the text is 9
    // characters long.
    EXPECT_EQ(written(signedValue(-255), ios_base::dec, 6), "     -255");
    // A long number with a width is padded as a whole.
    BigUnsigned big = number({0, 0, 0, 1});
    // The value is 2^96, which has 29 digits: a width of 40 puts 11 spaces before them.
    std::ostringstream os;
    os.width(40);
    os << big;
    EXPECT_EQ(os.str(), "           79228162514264337593543950336");
    // The insertion uses the width up, as the standard's own inserters do, so the next output is
    // not padded.
    EXPECT_EQ(os.width(), 0);
}

TEST(StreamOutput, NoBaseFlagIsRefusedAfterTheMinusSign) {
    std::ostringstream os;
    os.unsetf(std::ios_base::basefield);
    expectThrowsText([&] { os << number({5}); }, noBase);
    EXPECT_EQ(os.str(), "");
    // The same stream goes on being used: it was still empty after the first throw, so the "-"
    // found below comes from this insertion alone.
    expectThrowsText([&] { os << signedValue(-5); }, noBase);
    EXPECT_EQ(os.str(), "-") << "the sign is written before the base test";
}
