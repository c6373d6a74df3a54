#include "app/core/TextToNumber.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct TextRow {
    const wchar_t* text;
    std::int32_t expected;
};

// clang-format off
const TextRow textRows[] = {
    {L"",                        0},
    {L"0",                       0},
    {L"42",                      42},
    {L"00012",                   12},
    {L" \t\n\v\f\r42",           42},        // every leading white space
    {L"+7",                      7},
    {L"-7",                      -7},
    {L"12abc",                   12},        // digits up to the first other character
    {L"1 2",                     1},
    {L"abc",                     0},         // no digits
    {L"-",                       0},
    {L"+",                       0},
    {L"- 5",                     0},         // white space only before the sign
    {L"--5",                     0},
    {L"\x0663",                  0},         // a digit of another script is no digit
    {L"2147483647",              INT_MAX},
    {L"2147483648",              INT_MAX},   // saturates instead of wrapping negative
    {L"99999999999999999999999", INT_MAX},
    {L"-2147483648",             INT_MIN},
    {L"-2147483649",             INT_MIN},
    {L"-99999999999999999999999", INT_MIN},
    {L"4294967301",              INT_MAX},   // would wrap to 5 in 32 bits
};
// clang-format on

TEST(TextToNumber, LeadingNumberRuleWithSaturation) {
    for (const TextRow& row : textRows) {
        EXPECT_EQ(textToInt(std::wstring_view(row.text)), row.expected)
            << "text \"" << row.text << '"';
        // The narrow form follows the same rule (the runner's arguments).
        std::string narrow;
        for (const wchar_t* c = row.text; *c != 0; ++c)
            narrow += static_cast<char>(*c < 0x80 ? *c : '?');
        EXPECT_EQ(textToInt(std::string_view(narrow)), row.expected)
            << "narrow \"" << narrow << '"';
    }
}

TEST(TextToNumber, PlainIntegerIsTheWholeArgument) {
    for (const char* accepted : {"0", "5", "+5", "-5", "007", "99999999999"})
        EXPECT_TRUE(isPlainInteger(accepted)) << accepted;
    for (const char* refused : {"", "+", "-", " 5", "5 ", "5x", "x5", "1e3", "0x10", "+-5", "1.0"})
        EXPECT_FALSE(isPlainInteger(refused)) << '"' << refused << '"';
}

} // namespace
