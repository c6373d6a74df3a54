#include "history/RankStatistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace history {

namespace {

// The normal quantile of 97.5%: a two-sided 95% interval is the centre +- this many deviations.
constexpr double z975 = 1.959963984540054;
constexpr double tail = 0.025;

double normalCdf(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

std::vector<double> sorted(std::span<const double> values) {
    std::vector<double> copy(values.begin(), values.end());
    std::sort(copy.begin(), copy.end());
    return copy;
}

// U's mean and tie-corrected deviation for samples of m and n with the given pooled values.
struct UMoments {
    double mean;
    double deviation;
};

UMoments uMoments(std::size_t m, std::size_t n, const std::vector<double>& pooledSorted) {
    const auto total = static_cast<double>(m + n);
    double ties = 0; // sum of t^3 - t over the groups of equal values
    for (std::size_t i = 0; i < pooledSorted.size();) {
        std::size_t j = i;
        while (j < pooledSorted.size() && pooledSorted[j] == pooledSorted[i])
            ++j;
        const auto t = static_cast<double>(j - i);
        ties += t * t * t - t;
        i = j;
    }
    const double mn = static_cast<double>(m) * static_cast<double>(n);
    const double variance = total > 1 ? mn / 12 * ((total + 1) - ties / (total * (total - 1))) : 0;
    return {mn / 2, std::sqrt(std::max(variance, 0.0))};
}

bool hasTies(const std::vector<double>& pooledSorted) {
    return std::adjacent_find(pooledSorted.begin(), pooledSorted.end()) != pooledSorted.end();
}

bool useExact(std::size_t m, std::size_t n, const std::vector<double>& pooledSorted) {
    return m < exactUTestLimit && n < exactUTestLimit && !hasTies(pooledSorted);
}

std::vector<double> pooled(std::span<const double> a, std::span<const double> b) {
    std::vector<double> values(a.begin(), a.end());
    values.insert(values.end(), b.begin(), b.end());
    std::sort(values.begin(), values.end());
    return values;
}

// The critical rank k >= 1 from the lower tail P(X <= k - 1) of a symmetric statistic, and the
// coverage 1 - 2 P(X <= k - 1) of the interval between the k-th smallest and k-th largest.
struct CriticalRank {
    std::size_t k;
    double coverage;
};

CriticalRank criticalRankFromCdf(const std::vector<double>& cdf) {
    std::size_t k = 1;
    while (k < cdf.size() && cdf[k] <= tail)
        ++k;
    return {k, 1 - 2 * cdf[k - 1]};
}

CriticalRank normalCriticalRank(UMoments moments) {
    if (moments.deviation == 0)
        return {static_cast<std::size_t>(std::max(1.0, std::floor(moments.mean + 0.5))), 1};
    // With the continuity correction: P(U <= k - 1) ~ Phi((k - 1/2 - mean) / deviation).
    const double k = std::max(1.0, std::floor(moments.mean + 0.5 - z975 * moments.deviation));
    return {static_cast<std::size_t>(k),
            1 - 2 * normalCdf((k - 0.5 - moments.mean) / moments.deviation)};
}

std::vector<double> cumulative(std::vector<double> probabilities) {
    std::partial_sum(probabilities.begin(), probabilities.end(), probabilities.begin());
    return probabilities;
}

} // namespace

std::vector<double> exactUDistribution(std::size_t m, std::size_t n) {
    // counts[j] holds, for the current i, the number of orderings of i and j values that give
    // each U: the largest value is either one of a's (it beats all j of b's) or one of b's.
    std::vector<std::vector<double>> counts(n + 1, std::vector<double>{1});
    for (std::size_t i = 1; i <= m; ++i) {
        std::vector<std::vector<double>> next(n + 1, std::vector<double>{1});
        for (std::size_t j = 1; j <= n; ++j) {
            std::vector<double> row(i * j + 1, 0.0);
            const std::vector<double>& aLargest = counts[j]; // (i - 1, j), shifted by j
            for (std::size_t u = 0; u < aLargest.size(); ++u)
                row[u + j] += aLargest[u];
            const std::vector<double>& bLargest = next[j - 1]; // (i, j - 1)
            for (std::size_t u = 0; u < bLargest.size(); ++u)
                row[u] += bLargest[u];
            next[j] = std::move(row);
        }
        counts = std::move(next);
    }
    std::vector<double> distribution = std::move(counts[n]);
    const double orderings = std::accumulate(distribution.begin(), distribution.end(), 0.0);
    for (double& p : distribution)
        p /= orderings;
    return distribution;
}

RankTest mannWhitneyU(std::span<const double> a, std::span<const double> b) {
    RankTest test;
    for (const double x : a)
        for (const double y : b)
            test.u += x > y ? 1 : x == y ? 0.5 : 0;
    const std::vector<double> values = pooled(a, b);
    if (useExact(a.size(), b.size(), values)) {
        test.exact = true;
        const std::vector<double> cdf = cumulative(exactUDistribution(a.size(), b.size()));
        const auto u = static_cast<std::size_t>(test.u);
        const double lower = cdf[u];
        const double upper = 1 - (u == 0 ? 0 : cdf[u - 1]);
        test.pValue = std::min(1.0, 2 * std::min(lower, upper));
        return test;
    }
    const UMoments moments = uMoments(a.size(), b.size(), values);
    if (moments.deviation == 0)
        return test;
    const double offset = test.u - moments.mean;
    const double corrected = offset - std::copysign(std::min(0.5, std::fabs(offset)), offset);
    test.pValue =
        std::min(1.0, std::erfc(std::fabs(corrected / moments.deviation) / std::sqrt(2.0)));
    return test;
}

Interval medianInterval95(std::span<const double> sample) {
    const std::vector<double> values = sorted(sample);
    const std::size_t n = values.size();
    // P(B <= i) for i up to the middle, where the critical rank must lie.
    std::vector<double> cdf;
    double sum = 0;
    for (std::size_t i = 0; i <= n / 2; ++i) {
        const auto nd = static_cast<double>(n);
        const auto id = static_cast<double>(i);
        sum += std::exp(std::lgamma(nd + 1) - std::lgamma(id + 1) - std::lgamma(nd - id + 1) -
                        nd * std::log(2.0));
        cdf.push_back(sum);
        if (sum > tail)
            break;
    }
    const CriticalRank rank = criticalRankFromCdf(cdf);
    return {values[rank.k - 1], values[n - rank.k], rank.coverage};
}

Interval ratioInterval95(std::span<const double> a, std::span<const double> b) {
    std::vector<double> logRatios;
    logRatios.reserve(a.size() * b.size());
    for (const double x : a)
        for (const double y : b)
            logRatios.push_back(std::log(std::max(y, 1.0)) - std::log(std::max(x, 1.0)));
    std::sort(logRatios.begin(), logRatios.end());

    const std::vector<double> values = pooled(a, b);
    const CriticalRank rank =
        useExact(a.size(), b.size(), values)
            ? criticalRankFromCdf(cumulative(exactUDistribution(a.size(), b.size())))
            : normalCriticalRank(uMoments(a.size(), b.size(), values));
    const std::size_t k = std::min(rank.k, (logRatios.size() + 1) / 2);
    return {std::exp(logRatios[k - 1]), std::exp(logRatios[logRatios.size() - k]), rank.coverage};
}

} // namespace history
