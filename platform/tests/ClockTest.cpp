/*
 * Checks the millisecond clock, the subtraction of two of its 32-bit readings and the grant of a
 * timer period. The reference is the standard steady clock cut to its low 32 bits, so a reading is
 * judged by its distance from a reference reading and not by its size.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The difference is taken modulo 2^32: from 0xFFFFFFF0 to 0x10 is 16 ms up to the wrap and 16
// after it, 0x20 in all.
TEST(Clock, MillisecondsBetweenSurvivesOneWrap) {
    struct Row {
        std::uint32_t start, end, expected;
    };
    const Row rows[] = {
        {0, 0, 0},
        {5, 12, 7},
        {0xFFFFFFF0u, 0x00000010u, 0x20},        // wrapped between the readings
        {0xFFFFFFFFu, 0x00000000u, 1},           // the wrap step itself
        {0x00000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}, // the longest span the clock can show
        {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Row& row : rows)
        EXPECT_EQ(platform::millisecondsBetween(row.start, row.end), row.expected)
            << "start " << row.start << ", end " << row.end;
}

std::uint32_t steadyLow32() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

TEST(Clock, MillisecondClockIsTheSteadyClockModulo2To32) {
    const std::uint32_t before = steadyLow32();
    const std::uint32_t reading = platform::millisecondClock();
    const std::uint32_t after = steadyLow32();
    // Comparing distances from before keeps this true when the counter wraps between the readings,
    // where after would be the smaller number.
    EXPECT_LE(platform::millisecondsBetween(before, reading),
              platform::millisecondsBetween(before, after));

    const std::uint32_t start = platform::millisecondClock();
    std::this_thread::sleep_for(20ms);
    const std::uint32_t elapsed =
        platform::millisecondsBetween(start, platform::millisecondClock());
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 10000u);
}

TEST(Clock, OneMillisecondTimerPeriodIsGranted) {
    EXPECT_EQ(platform::beginTimerPeriod(1), 0u);
    platform::endTimerPeriod(1);
}

} // namespace
