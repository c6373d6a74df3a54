#include "inputs/CountText.h"
#include "inputs/tests/FactorialCountText.h"

#include "inputs/FindMessages.h"

#include "engine/Factorial.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using bignum::BigInteger;

namespace {

// n! in decimal from GMP, the independent reference.
std::string referenceFactorial(unsigned long n) {
    mpz_t value;
    mpz_init(value);
    mpz_fac_ui(value, n);
    const std::unique_ptr<char, void (*)(void*)> text(mpz_get_str(nullptr, 10, value), free);
    mpz_clear(value);
    return text.get();
}

TEST(CountText, SmallCountsAreWhole) {
    EXPECT_EQ(factorialCountText(0), "1");
    EXPECT_EQ(factorialCountText(1), "1");
    EXPECT_EQ(factorialCountText(20), "2432902008176640000");
}

// Around the old 10,000-character buffer and beyond it: every digit, and the count of them.
TEST(CountText, CountsAreWholeWithTheirDigitCount) {
    const struct {
        std::uint32_t n;
        std::size_t digits;
        const char* countLine;
    } rows[] = {
        {3248, 9998, "N! has 9,998 digits"},
        {3249, 10001, "N! has 10,001 digits"},
        {4000, 12674, "N! has 12,674 digits"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        const std::string reference = referenceFactorial(row.n);
        ASSERT_EQ(reference.size(), row.digits);
        const std::string count = factorialCountText(row.n);
        EXPECT_EQ(count, reference);
        EXPECT_EQ(shownCount(count), reference); // small enough to show whole
        EXPECT_EQ(confirmationText(count), "Total number of permutations to be generated is " +
                                               reference + "\n" + row.countLine +
                                               "\n Do you want to continue?");
    }
}

TEST(CountText, DigitCountInGroupsOfThree) {
    const struct {
        std::size_t digits;
        const char* text;
    } rows[] = {
        {1, "N! has 1 digit"},           {19, "N! has 19 digits"},
        {999, "N! has 999 digits"},      {1000, "N! has 1,000 digits"},
        {12674, "N! has 12,674 digits"}, {5565709, "N! has 5,565,709 digits"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(digitCountText(row.digits), row.text) << row.digits;
}

// Past the limit a box shows both ends of the count with the gap marked, never a cut number
// that passes for the whole one.
TEST(CountText, LargeCountShowsBothEndsAroundAMarkedGap) {
    std::string digits(wholeCountLimit, '7');
    EXPECT_EQ(shownCount(digits), digits); // at the limit: whole
    digits = "12" + std::string(wholeCountLimit, '5') + "90";
    const std::string shown = shownCount(digits);
    EXPECT_EQ(shown, digits.substr(0, countEdgeDigits) + shownCountGap(18004) +
                         digits.substr(digits.size() - countEdgeDigits));
    // The gap says how many digits it leaves out.
    EXPECT_EQ(shownCountGap(18004), " \u2026 18,004 more digits \u2026 ");
    EXPECT_EQ(shownCountGap(5563709), " \u2026 5,563,709 more digits \u2026 ");
    EXPECT_EQ(shown.substr(0, 2), "12");
    EXPECT_EQ(shown.substr(shown.size() - 2), "90");
    EXPECT_NE(shown.find("\u2026"), std::string::npos);
    // The confirmation counts every digit, not the shown ones.
    EXPECT_NE(confirmationText(digits).find(digitCountText(digits.size())), std::string::npos);
}

TEST(CountText, RunnersDecimalTextKeepsEveryDigit) {
    BigInteger total;
    factorial(total, 3249);
    EXPECT_EQ(decimalText(total), referenceFactorial(3249));
}

} // namespace
