#pragma once

#include "engine/ScalingSweep.h"

#include <cstdint>
#include <optional>
#include <span>

// Estimates of the time left, for progress lines. Nothing here is measured: they extrapolate
// from what has been done, so they are nullopt until there is something to go on.

// A job's runs are alike: the time left is the mean time of the runs done so far times the runs
// still to do. elapsedUs counts from the first measured run's start.
std::optional<std::uint64_t> jobRemainingUs(std::uint64_t elapsedUs, std::uint32_t runsDone,
                                            std::uint32_t runs);

// A sweep's jobs still to come, runs and warm-ups alike: each as the last finished row's job
// scaled to its thread count by the growth measured over the last two rows (the run's time as a
// power of the threads, between ideal scaling and its square), so that a sweep past the cores,
// whose jobs grow slower, is not thought almost done. nullopt while the growth cannot be told
// (fewer than two rows); 0 once every job is done.
std::optional<std::uint64_t> sweepRemainingUs(const SweepResult& sweep);
