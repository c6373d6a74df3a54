#pragma once

#include "bignum/Cancellation.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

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
    }
    std::uint64_t readings() const { return readings_.load(); }
    Cancellation cancellation() { return Cancellation(&cancel, &CancellationReadings::poll, this); }

    // Waits for `reached` or for `ended`, whichever comes first; true for `reached`. The bound
    // only catches a hang.
    bool waitForReading(const std::atomic<bool>& ended) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!reached.load() && !ended.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return reached.load();
    }

private:
    static bool poll(void* self) {
        auto& readings = *static_cast<CancellationReadings*>(self);
        if (++readings.readings_ == readings.at_)
            readings.reached = true;
        return false; // the flag itself says whether to stop
    }

    std::atomic<std::uint64_t> readings_{0};
    std::uint64_t at_ = std::numeric_limits<std::uint64_t>::max();
};

} // namespace bignum::test_support
