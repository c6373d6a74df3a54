#pragma once

// Median and extremes of repeated figures: the machine is shared, so one figure says little.

#include "engine/RunStatistics.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

struct Spread {
    double median = 0, min = 0, max = 0;
};

inline Spread spreadOf(const std::vector<double>& values) {
    const TimeSummary summary = summarize(values);
    return {summary.median, summary.min, summary.max};
}

// Reports name (the median), name_min and name_max.
inline void reportSpread(benchmark::State& state, const std::string& name,
                         const std::vector<double>& values) {
    const Spread spread = spreadOf(values);
    state.counters[name] = spread.median;
    state.counters[name + "_min"] = spread.min;
    state.counters[name + "_max"] = spread.max;
}
