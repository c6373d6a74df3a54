#include "app/core/CountText.h"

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

std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

TEST(CountText, SmallCountsAreWhole) {
    EXPECT_EQ(factorialCountText(0), L"1");
    EXPECT_EQ(factorialCountText(1), L"1");
    EXPECT_EQ(factorialCountText(20), L"2432902008176640000");
}

TEST(CountText, LastWholeCountHas9998Digits) {
    const std::string reference = referenceFactorial(3248);
    ASSERT_EQ(reference.size(), 9998u);
    EXPECT_EQ(factorialCountText(3248), wide(reference));
}

TEST(CountText, LongerCountKeepsItsFirst9999Digits) {
    const std::string reference = referenceFactorial(3249);
    ASSERT_EQ(reference.size(), 10001u);
    EXPECT_EQ(factorialCountText(3249), wide(reference.substr(0, 9999)));
}

TEST(CountText, RunnersDecimalTextKeepsEveryDigit) {
    BigInteger total;
    factorial(total, 3249);
    EXPECT_EQ(decimalText(total), referenceFactorial(3249));
}

TEST(CountText, WideningStopsAtTheNarrowBuffersEnd) {
    // A narrow buffer filled to its last character has no terminating zero; the exact-size heap
    // block lets a sanitizer catch a read past it.
    const auto narrow = std::make_unique<char[]>(6);
    std::copy_n("123456", 6, narrow.get());
    std::vector<wchar_t> roomy(10, L'x');
    EXPECT_EQ(widenTruncated({narrow.get(), 6}, roomy), 6u);
    EXPECT_EQ(std::wstring(roomy.data()), L"123456");

    std::vector<wchar_t> tight(4, L'x'); // room for 3 characters and the zero
    EXPECT_EQ(widenTruncated({narrow.get(), 6}, tight), 3u);
    EXPECT_EQ(std::wstring(tight.data()), L"123");

    const char shortText[6] = {'4', '2', '\0', '9', '9', '9'}; // stops at the first zero
    EXPECT_EQ(widenTruncated(shortText, roomy), 2u);
    EXPECT_EQ(std::wstring(roomy.data()), L"42");
}

} // namespace
