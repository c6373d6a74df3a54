#pragma once

#include <cstddef>
#include <span>
#include <vector>

// Distribution-free statistics for two sets of run times: they assume nothing about the shape of
// the noise (run times are skewed: a busy machine only ever makes a run slower), only that the
// runs of one side are independent draws.

namespace history {

// A two-sided 95% interval. coverage is the probability that the construction holds the true
// value; it is at least 0.95 unless the samples are too small for any 95% interval, in which
// case the interval is the widest the samples give and coverage says how much less it is.
struct Interval {
    double low = 0;
    double high = 0;
    double coverage = 0;
};

// The Mann-Whitney U test of a against b. u counts the pairs (a_i, b_j) with a_i > b_j, a tie
// counting one half. The p-value is two-sided: exact (the distribution of U over all orderings)
// when both samples have fewer than exactUTestLimit values and no value is shared between or
// within them; otherwise the normal approximation with the tie correction of the variance and a
// continuity correction of one half. With no spread at all (every value equal) p is 1.
struct RankTest {
    double u = 0;
    double pValue = 1;
    bool exact = false;
};
inline constexpr std::size_t exactUTestLimit = 50;

// Both samples must be non-empty.
RankTest mannWhitneyU(std::span<const double> a, std::span<const double> b);

// P(U = u) for u = 0..m*n over the orderings of m and n distinct values.
std::vector<double> exactUDistribution(std::size_t m, std::size_t n);

// The order-statistic interval of the median: the sorted values x(k) and x(n + 1 - k), with k
// the largest rank for which P(B < k) <= 2.5%, B ~ Binomial(n, 1/2), and at least 1. The
// sample must not be empty.
Interval medianInterval95(std::span<const double> sample);

// The interval of b's times over a's as a ratio, from Moses' construction on the logarithms:
// the k-th smallest and k-th largest of the m*n pairwise log(b_j / a_i), with k the critical rank
// of the U test above (exact or normal as it is). Times below 1 (microsecond) count as 1, the
// clock's resolution, so that a zero time cannot make a ratio infinite. Both must be non-empty.
Interval ratioInterval95(std::span<const double> a, std::span<const double> b);

} // namespace history
