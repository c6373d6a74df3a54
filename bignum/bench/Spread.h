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

// One side against its reference, both timed in each iteration, the reference first in every
// other one so that neither always runs on what the other left in the caches. Each returns its
// figure (a time); reports the spread of each side under its name, and of side over reference
// as "ratio".
template <class Side, class Reference>
void reportSideBySide(benchmark::State& state, const std::string& sideName, Side side,
                      const std::string& referenceName, Reference reference) {
    std::vector<double> sides, references, ratios;
    bool sideFirst = true;
    for (auto _ : state) {
        double sideFigure = 0;
        double referenceFigure = 0;
        if (sideFirst) {
            sideFigure = side();
            referenceFigure = reference();
        } else {
            referenceFigure = reference();
            sideFigure = side();
        }
        sideFirst = !sideFirst;
        sides.push_back(sideFigure);
        references.push_back(referenceFigure);
        ratios.push_back(sideFigure / referenceFigure);
    }
    reportSpread(state, sideName, sides);
    reportSpread(state, referenceName, references);
    reportSpread(state, "ratio", ratios);
}
