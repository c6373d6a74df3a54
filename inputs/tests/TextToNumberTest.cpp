#include "inputs/TextToNumber.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct TextRow {
    const char* text;
    std::int32_t expected;
};

// clang-format off
const TextRow textRows[] = {
    {"",                        0},
    {"0",                       0},
    {"42",                      42},
    {"00012",                   12},
    {" \t\n\v\f\r42",           42},        // every leading white space
    {"+7",                      7},
    {"-7",                      -7},
    {"12abc",                   12},        // digits up to the first other character
    {"1 2",                     1},
    {"abc",                     0},         // no digits
    {"-",                       0},
    {"+",                       0},
    {"- 5",                     0},         // white space only before the sign
    {"--5",                     0},
    {"\u0663",                  0},         // a digit of another script is no digit
    {"2147483647",              INT_MAX},
    {"2147483648",              INT_MAX},   // saturates instead of wrapping negative
    {"99999999999999999999999", INT_MAX},
    {"-2147483648",             INT_MIN},
    {"-2147483649",             INT_MIN},
    {"-99999999999999999999999", INT_MIN},
    {"4294967301",              INT_MAX},   // would wrap to 5 in 32 bits
};
// clang-format on

TEST(TextToNumber, LeadingNumberRuleWithSaturation) {
    for (const TextRow& row : textRows) {
        EXPECT_EQ(textToInt(row.text), row.expected) << "text \"" << row.text << '"';
    }
}

TEST(TextToNumber, PlainIntegerIsTheWholeArgument) {
    for (const char* accepted : {"0", "5", "+5", "-5", "007", "99999999999"})
        EXPECT_TRUE(isPlainInteger(accepted)) << accepted;
    for (const char* refused : {"", "+", "-", " 5", "5 ", "5x", "x5", "1e3", "0x10", "+-5", "1.0"})
        EXPECT_FALSE(isPlainInteger(refused)) << '"' << refused << '"';
}

} // namespace
