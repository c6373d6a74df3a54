/*
 * Reads the steady clock in two units, so that changes to the system's wall time do not disturb
 * measured intervals. The timer-period pair keeps no state: a begin changes nothing, which leaves
 * the end nothing to undo.
 */
#include "platform/Clock.h"

#include <chrono>

namespace platform {

std::uint32_t millisecondClock() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    return static_cast<std::uint32_t>(ms); // keeps the low 32 bits: the wrap is intended
}

std::uint64_t steadyMicroseconds() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

std::uint32_t beginTimerPeriod(std::uint32_t) {
    return 0;
}

void endTimerPeriod(std::uint32_t) {}

} // namespace platform
