#include "engine/FactorialSize.h"

#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t GiB = 1024 * MiB;

TEST(FactorialSize, DigitsMatchGmpsExactCount) {
    Mpz factorial;
    for (const std::uint32_t n : {0u, 1u, 2u, 12u, 13u, 20u, 21u, 100u, 3248u, 3249u, 100000u}) {
        mpz_fac_ui(factorial.get(), n);
        // mpz_sizeinbase may be one too large in base 10; the text's length is exact.
        void (*gmpFree)(void*, std::size_t) = nullptr;
        mp_get_memory_functions(nullptr, nullptr, &gmpFree);
        char* text = mpz_get_str(nullptr, 10, factorial.get());
        const std::string digits(text);
        gmpFree(text, digits.size() + 1);
        EXPECT_EQ(estimateFactorialSize(n).decimalDigits, static_cast<double>(digits.size()))
            << n << "!";
    }
}

// bytesNeeded must cover n!'s block array, its text and working space (at least the array and
// the text), without inflating them past a few times that.
TEST(FactorialSize, BytesAndRefusalsByAvailableMemory) {
    struct Row {
        std::uint32_t n;
        double digits;
        std::uint64_t blockBytes; // n!'s block array
        std::uint64_t available;
        bool refused;
    };
    const Row rows[] = {
        {0, 1, 4, 1 * MiB, false},
        {3249, 10001, 1039 * 4, 1 * MiB, false},
        {3249, 10001, 1039 * 4, 16 * 1024, true},
        {100000, 456574, 47398 * 4, 16 * MiB, false},
        {1000000, 5565709, 577778 * 4, 1 * GiB, false},
        {1000000, 5565709, 577778 * 4, 8 * MiB, true},
        {100000000, 756570557, 78539781ull * 4, 4 * GiB, false},
        {100000000, 756570557, 78539781ull * 4, 1 * GiB, true},
        {4294967295u, 39507966967, 4101332045ull * 4, 64 * GiB, true},
    };
    for (const Row& row : rows) {
        const FactorialSize size = estimateFactorialSize(row.n);
        EXPECT_NEAR(size.decimalDigits, row.digits, 1) << row.n << "!";
        const auto floor = static_cast<std::uint64_t>(row.blockBytes + row.digits);
        EXPECT_GE(size.bytesNeeded, floor) << row.n << "!";
        EXPECT_LE(size.bytesNeeded, 10 * floor) << row.n << "!";
        EXPECT_EQ(factorialSizeRefusal(row.n, row.available).has_value(), row.refused)
            << row.n << "! with " << row.available << " bytes";
    }
}

TEST(FactorialSize, RefusalGivesTheDigitsAndTheMemory) {
    const auto refusal = factorialSizeRefusal(1000000, 8 * MiB);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal,
              "N! has about 5565709 digits: computing it needs about " +
                  std::to_string((estimateFactorialSize(1000000).bytesNeeded + MiB - 1) / MiB) +
                  " MiB of memory, more than the 8 MiB available.");
}

} // namespace
