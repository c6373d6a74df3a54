#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a steady clock, modulo 2^32: it only moves forward and wraps to 0 after
// 2^32 - 1 (about every 49.7 days).
std::uint32_t millisecondClock();

// The time from start to end of two millisecondClock readings. Unsigned arithmetic is modulo
// 2^32, so one wrap of the clock between the readings does no harm.
constexpr std::uint32_t millisecondsBetween(std::uint32_t start, std::uint32_t end) noexcept {
    return end - start;
}

// Microseconds of a steady clock since an arbitrary fixed point; for the per-run and per-worker
// times measured beside the job's millisecond total.
std::uint64_t steadyMicroseconds();

// Asks for a clock resolution of ms milliseconds; 0 means granted. The steady clock already
// has (better than) 1 ms resolution here, so every request is granted.
std::uint32_t beginTimerPeriod(std::uint32_t ms);

// Ends a period that beginTimerPeriod started.
void endTimerPeriod(std::uint32_t ms);

} // namespace platform
