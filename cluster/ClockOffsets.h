#pragma once

#include <cstdint>

// Each rank times its runs on its own host's steady clock. The barrier skew compares moments of
// different hosts, so rank 0 measures how far each rank's clock is from its own: a few
// round trips, the shortest one kept, whose midpoint is taken as the moment the other rank read
// its clock (Cristian's method). Measured before the first run and after the last, the offsets
// are interpolated in between, which also takes out the clocks' drift over a long job.

// rootUs - localUs at one moment, and how certain that is.
struct ClockSample {
    std::uint64_t localUs = 0;     // the other rank's clock reading
    std::int64_t offsetUs = 0;     // rank 0's clock minus it
    std::uint64_t roundTripUs = 0; // the round trip it came from: the offset is good to half of it
};

// A rank's local moment on rank 0's clock, the offset interpolated (or extrapolated) between
// the samples before and after the job.
double onRootClock(std::uint64_t localUs, const ClockSample& before, const ClockSample& after);
