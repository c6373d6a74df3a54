#include "history/RankStatistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using history::Interval;
using history::RankTest;

struct UTestRow {
    const char* name;
    std::vector<double> a;
    std::vector<double> b;
    double u;
    double pValue;
    bool exact;
};

// The p-values worked by hand: for distinct values, 2 x (orderings with U this far out) / C(m+n,
// m); with ties, z = (|U - mn/2| - 1/2) / sigma with sigma^2 = mn/12 (N + 1 - sum(t^3 - t) /
// (N (N - 1))), p = erfc(z / sqrt 2).
// clang-format off
const UTestRow uTestRows[] = {
    {"a clear shift, 3 and 3: 2/20",              {1, 2, 3}, {4, 5, 6},             0,   0.1,          true},
    {"the same shift the other way",               {4, 5, 6}, {1, 2, 3},             9,   0.1,          true},
    {"a clear shift, 4 and 4: 2/70",               {1, 2, 3, 4}, {5, 6, 7, 8},       0,   2.0 / 70,     true},
    {"a clear shift, 7 and 7: 2/3432",             {1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14}, 0, 2.0 / 3432, true},
    {"one pair out of order, 3 and 3: 2 x 2/20",   {1, 2, 4}, {3, 5, 6},             1,   0.2,          true},
    {"interleaved, 2 and 2: U = 2 is the centre",  {1, 4}, {2, 3},                   2,   1,            true},
    {"n = 1 on each side, distinct",               {1}, {2},                         0,   1,            true},
    {"n = 1 on each side, equal: no spread",       {5}, {5},                         0.5, 1,            false},
    {"identical samples: no spread",               {3, 3, 3}, {3, 3, 3},             4.5, 1,            false},
    // U = 1 + two ties; N = 6, ties {2,2} and {3,3}: sum(t^3 - t) = 12,
    // sigma^2 = 9/12 (7 - 12/30) = 4.95, z = (|2 - 4.5| - 0.5) / sqrt(4.95).
    {"ties across the samples",                    {1, 2, 3}, {2, 3, 4},             2,   0.36868827,   false},
    // 50 against 50 distinct, b above a: U = 0, z = (1250 - 0.5) / sqrt(2500 x 101 / 12).
    {"50 and 50 leave the exact test",             {}, {},                           0,   7.066e-18,     false},
};
// clang-format on

TEST(MannWhitneyU, AgainstHandWorkedTable) {
    for (UTestRow row : uTestRows) {
        SCOPED_TRACE(row.name);
        if (row.a.empty())
            for (int i = 0; i < 50; ++i) {
                row.a.push_back(i);
                row.b.push_back(100 + i);
            }
        const RankTest test = history::mannWhitneyU(row.a, row.b);
        EXPECT_EQ(test.u, row.u);
        EXPECT_NEAR(test.pValue, row.pValue, row.pValue * 1e-2 + 1e-9);
        EXPECT_EQ(test.exact, row.exact);
    }
}

TEST(MannWhitneyU, ExactDistributionIsTheCountOfOrderings) {
    // m = 2, n = 3: the 10 orderings give U = 0,1,2,2,3,3,4,4,5,6.
    const std::vector<double> expected = {0.1, 0.1, 0.2, 0.2, 0.2, 0.1, 0.1};
    const std::vector<double> got = history::exactUDistribution(2, 3);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t u = 0; u < got.size(); ++u)
        EXPECT_NEAR(got[u], expected[u], 1e-12) << "U = " << u;
}

struct IntervalRow {
    const char* name;
    std::vector<double> sample;
    Interval expected;
};

// k is the largest rank with P(Binomial(n, 1/2) <= k - 1) <= 2.5%, at least 1; coverage is
// 1 - 2 P(B <= k - 1).
// clang-format off
const IntervalRow medianRows[] = {
    {"n = 1: the value itself, no confidence",   {7},                                  {7, 7, 0}},
    {"n = 5: too few for 95%, the whole range",  {5, 1, 4, 2, 3},                      {1, 5, 1 - 2.0 / 32}},
    {"n = 6: the range, 1 - 2/64",               {6, 5, 4, 3, 2, 1},                   {1, 6, 1 - 2.0 / 64}},
    {"n = 9: k = 2, 1 - 2 x 10/512",             {9, 8, 7, 6, 5, 4, 3, 2, 1},          {2, 8, 1 - 20.0 / 512}},
    {"n = 12: k = 3, 1 - 2 x 79/4096",           {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 10, 1 - 158.0 / 4096}},
    {"ties keep their order statistics",         {2, 2, 2, 2, 2, 2, 2, 2, 9},          {2, 2, 1 - 20.0 / 512}},
};
// clang-format on

TEST(MedianInterval, OrderStatisticsAgainstBinomialTable) {
    for (const IntervalRow& row : medianRows) {
        SCOPED_TRACE(row.name);
        const Interval got = history::medianInterval95(row.sample);
        EXPECT_EQ(got.low, row.expected.low);
        EXPECT_EQ(got.high, row.expected.high);
        EXPECT_NEAR(got.coverage, row.expected.coverage, 1e-12);
    }
}

TEST(RatioInterval, MosesRanksOfThePairwiseRatios) {
    // 7 and 7 distinct: P(U <= 8) = 65/3432 = 0.0189 <= 2.5% < P(U <= 9) = 91/3432, so k = 9:
    // the 9th smallest and the 9th largest of the 49 ratios.
    const std::vector<double> a = {100, 101, 102, 103, 104, 105, 106};
    const std::vector<double> b = {120, 121, 122, 123, 124, 125, 126};
    std::vector<double> ratios;
    for (const double x : a)
        for (const double y : b)
            ratios.push_back(y / x);
    std::sort(ratios.begin(), ratios.end());
    const Interval got = history::ratioInterval95(a, b);
    EXPECT_NEAR(got.low, ratios[8], 1e-12);
    EXPECT_NEAR(got.high, ratios[40], 1e-12);
    EXPECT_NEAR(got.coverage, 1 - 2 * 65.0 / 3432, 1e-12);

    // Samples of one value: every ratio is 1, and so is the interval.
    const std::vector<double> constant = {5, 5, 5};
    const Interval same = history::ratioInterval95(constant, constant);
    EXPECT_DOUBLE_EQ(same.low, 1);
    EXPECT_DOUBLE_EQ(same.high, 1);
    // A zero time counts as the clock's 1 us, not as an infinite ratio.
    const Interval zero = history::ratioInterval95(std::vector<double>{0}, std::vector<double>{4});
    EXPECT_DOUBLE_EQ(zero.low, 4);
    EXPECT_DOUBLE_EQ(zero.high, 4);
}

} // namespace
