#pragma once

#include "bignum/Cancellation.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace bignum::test_support {

// A cancellation over `cancel` that counts how often a computation reads it and raises
// `reached` at a chosen reading: a test that first counts a phase's readings can then set the
// flag, from its own thread, while a given phase runs, whatever the machine's speed.
class CancellationReadings {
public:
    std::atomic<bool> cancel{false};
    std::atomic<bool> reached{false};

    // Counts from zero again; `reached` rises at the reading numbered `at` (1-based).
    void restart(std::uint64_t at = std::numeric_limits<std::uint64_t>::max()) {
        readings_ = 0;
        at_ = at;
        cancel = false;
        reached = false;
        phase_ = phaseRunning;
    }
    std::uint64_t readings() const { return readings_.load(); }
    Cancellation cancellation() { return Cancellation(&cancel, &CancellationReadings::poll, this); }

    // The computation is over (the test's own thread calls it when it returns): wakes
    // waitForReading if the chosen reading never came.
    void finish() {
        int running = phaseRunning;
        phase_.compare_exchange_strong(running, phaseFinished);
        phase_.notify_all();
    }
    // Waits until the chosen reading comes or the computation is over, whichever is first;
    // true for the reading. Woken by either event, not by a clock.
    bool waitForReading() const {
        phase_.wait(phaseRunning);
        return phase_.load() == phaseReached;
    }

private:
    static bool poll(void* self) {
        auto& readings = *static_cast<CancellationReadings*>(self);
        if (++readings.readings_ == readings.at_) {
            readings.reached = true;
            int running = phaseRunning;
            readings.phase_.compare_exchange_strong(running, phaseReached);
            readings.phase_.notify_all();
        }
        return false; // the flag itself says whether to stop
    }

    static constexpr int phaseRunning = 0, phaseReached = 1, phaseFinished = 2;
    std::atomic<int> phase_{phaseRunning};
    std::atomic<std::uint64_t> readings_{0};
    std::uint64_t at_ = std::numeric_limits<std::uint64_t>::max();
};

} // namespace bignum::test_support
