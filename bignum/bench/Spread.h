#pragma once

// Median and extremes of repeated figures: the machine is shared, so one figure says little.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

struct Spread {
    double median = 0, min = 0, max = 0;
};

inline Spread spreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median =
        values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

// Reports name (the median), name_min and name_max.
inline void reportSpread(benchmark::State& state, const std::string& name,
                         const std::vector<double>& values) {
    const Spread spread = spreadOf(values);
    state.counters[name] = spread.median;
    state.counters[name + "_min"] = spread.min;
    state.counters[name + "_max"] = spread.max;
}
