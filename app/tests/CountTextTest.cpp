#include "app/core/CountText.h"
#include "app/tests/FactorialCountText.h"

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

TEST(CountText, LastWholeCountHas9998Digits) {
    const std::string reference = referenceFactorial(3248);
    ASSERT_EQ(reference.size(), 9998u);
    EXPECT_EQ(factorialCountText(3248), reference);
}

TEST(CountText, LongerCountKeepsItsFirst9999Digits) {
    const std::string reference = referenceFactorial(3249);
    ASSERT_EQ(reference.size(), 10001u);
    EXPECT_EQ(factorialCountText(3249), reference.substr(0, 9999));
}

TEST(CountText, RunnersDecimalTextKeepsEveryDigit) {
    BigInteger total;
    factorial(total, 3249);
    EXPECT_EQ(decimalText(total), referenceFactorial(3249));
}

TEST(CountText, TruncationStopsAtTheBuffersEnd) {
    // A buffer filled to its last character has no terminating zero; the exact-size heap block
    // lets a sanitizer catch a read past it.
    const auto buffer = std::make_unique<char[]>(6);
    std::copy_n("123456", 6, buffer.get());
    EXPECT_EQ(truncatedText({buffer.get(), 6}, 9), "123456");
    EXPECT_EQ(truncatedText({buffer.get(), 6}, 3), "123");     // room for 3 characters
    const char shortText[6] = {'4', '2', '\0', '9', '9', '9'}; // stops at the first zero
    EXPECT_EQ(truncatedText(shortText, 9), "42");
}

} // namespace
