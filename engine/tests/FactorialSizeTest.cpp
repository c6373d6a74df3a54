#include "engine/FactorialSize.h"

#include "TestNumbers.h"
#include "bignum/DecimalText.h"
#include "bignum/StreamOutput.h"
#include "bignum/bench/AllocationCounter.h"
#include "engine/Factorial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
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

// bytesNeeded covers at least n!'s block array and its text, and a fixed allowance aside, no more
// than a few times that: only clearly impossible sizes are refused.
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
        {100000000, 756570557, 78539781ull * 4, 8 * GiB, false},
        {100000000, 756570557, 78539781ull * 4, 2 * GiB, true},
        {4294967295u, 39507966967, 4101332045ull * 4, 64 * GiB, true},
    };
    for (const Row& row : rows) {
        const FactorialSize size = estimateFactorialSize(row.n);
        EXPECT_NEAR(size.decimalDigits, row.digits, 1) << row.n << "!";
        const auto floor = static_cast<std::uint64_t>(row.blockBytes + row.digits);
        EXPECT_GE(size.bytesNeeded, floor) << row.n << "!";
        EXPECT_LE(size.bytesNeeded, 10 * floor + 64 * 1024) << row.n << "!";
        EXPECT_EQ(factorialSizeRefusal(row.n, row.available).has_value(), row.refused)
            << row.n << "! with " << row.available << " bytes";
    }
}

// The heap's peak above what was live before, of computing n! and collecting its text: in a
// string stream (its buffer grown by doubling, then copied out) or as toDecimalString's string,
// the form the dialog and the runner use.
struct FactorialPeaks {
    std::size_t digits = 0;
    std::size_t stream = 0;
    std::size_t string = 0;
};

FactorialPeaks measurePeaks(std::uint32_t n) {
    FactorialPeaks peaks;
    allocation_counter::resetPeak();
    std::size_t liveBefore = allocation_counter::liveBytes();
    {
        bignum::BigInteger total;
        factorial(total, n);
        std::ostringstream stream;
        stream << total;
        peaks.digits = stream.str().size();
    }
    peaks.stream = allocation_counter::peakBytes() - liveBefore;
    allocation_counter::resetPeak();
    liveBefore = allocation_counter::liveBytes();
    {
        bignum::BigInteger total;
        factorial(total, n);
        EXPECT_EQ(bignum::toDecimalString(total).size(), peaks.digits) << n << "!";
    }
    peaks.string = allocation_counter::peakBytes() - liveBefore;
    return peaks;
}

// The estimate is only worth something while it stays above what computing n! and collecting its
// text really takes, and a refusal only while it is not far above: from 100,000 on (below, the
// fixed allowance dominates) within 1.6 times the larger peak.
void expectBytesCoverThePeaks(std::uint32_t n) {
    const FactorialPeaks peaks = measurePeaks(n);
    const FactorialSize size = estimateFactorialSize(n);
    EXPECT_EQ(size.decimalDigits, static_cast<double>(peaks.digits)) << n << "!";
    EXPECT_LE(peaks.stream, size.bytesNeeded) << n << "!";
    EXPECT_LE(peaks.string, size.bytesNeeded) << n << "!";
    if (n >= 100000) {
        EXPECT_LE(static_cast<double>(size.bytesNeeded),
                  1.6 * static_cast<double>(std::max(peaks.stream, peaks.string)))
            << n << "!";
    }
}

TEST(FactorialSize, BytesCoverThePeakOfTheProductAndItsText) {
    for (const std::uint32_t n : {3249u, 100000u, 300000u}) {
        expectBytesCoverThePeaks(n);
    }
}

// The sizes where a refusal matters, seconds each (the slow label's), with the largest peaks
// measured: 10.4 arrays of n!'s size at 500,000, 10.7 at 1,750,000.
TEST(FactorialSizeLarge, BytesCoverThePeakOfTheProductAndItsText) {
    for (const std::uint32_t n : {500000u, 1000000u, 1750000u, 3000000u, 10000000u}) {
        expectBytesCoverThePeaks(n);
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

// The threads' memory: a few KiB a worker for a small n!, three n!-sized numbers each for a large
// one; refused exactly above what is available, in the N!'s refusal's words.
TEST(ThreadsSize, RefusedJustAboveWhatIsAvailable) {
    struct Row {
        std::uint32_t n, threads;
        std::uint64_t atLeast, atMost; // bytes
    };
    const Row rows[] = {
        {5, 1, 4 * 1024, 64 * 1024},
        {5, 30000, 30000ull * 4 * 1024, 30000ull * 64 * 1024},
        {100000, 1000, 1000ull * 3 * 47398 * 4, 1000ull * (3 * 47398 * 4 + 4 * 1024 * 1024)},
        {5, 4294967295u, 4294967295ull * 4 * 1024, UINT64_MAX},
        {4294967295u, 4294967295u, UINT64_MAX, UINT64_MAX}, // beyond 2^64: the largest count
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.n) + "! over " + std::to_string(row.threads));
        const std::uint64_t needed = threadsBytesNeeded(row.n, row.threads);
        EXPECT_GE(needed, row.atLeast);
        EXPECT_LE(needed, row.atMost);
        if (needed == UINT64_MAX)
            continue;
        EXPECT_EQ(threadCountRefusal(row.n, row.threads, needed), std::nullopt);
        EXPECT_TRUE(threadCountRefusal(row.n, row.threads, needed - 1).has_value());
    }
    const std::uint64_t needed = threadsBytesNeeded(5, 16777216);
    EXPECT_EQ(threadCountRefusal(5, 16777216, 6 * GiB),
              "16777216 threads need about " + std::to_string((needed + MiB - 1) / MiB) +
                  " MiB of memory, more than the 6144 MiB available.");
    EXPECT_EQ(threadCountRefusal(5, 1, 0), "1 thread needs about 1 MiB of memory, more than the 0 "
                                           "MiB available.");
}

} // namespace
