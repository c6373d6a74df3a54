/*
 * Checks the comparison of results on fixed run times, from the statistics through the gate to the
 * printed texts. The side helper builds sides that are alike except for name and times,
 * compareResults or compareWithFirst turns them into Comparisons, and applyGate adds a verdict to
 * one. The expected figures and texts are worked out from the three samples below, so changing one
 * time there changes numbers in several tests.
 */
#include "history/Comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using history::Comparison;
using history::ComparisonSide;

// Job, version and machine are the same for each side, so a warning in a test comes from a field
// that the test itself changed.
ComparisonSide side(std::string name, std::vector<double> timesUs) {
    ComparisonSide s;
    s.name = std::move(name);
    s.figures.n = 12;
    s.figures.threads = 4;
    // The count is taken before the vector is moved from below; afterwards it could no longer be
    // relied on.
    s.figures.runs = static_cast<std::uint32_t>(timesUs.size());
    s.figures.programVersion = "1.0.0.1";
    s.figures.walk = "scalar";
    // 1ull << 34 bytes is 16 GiB, printed as "16.0 GiB" in the machine warning.
    s.figures.machine = {"CPU", 8, 1ull << 34, "Linux 6.1 x86_64"};
    s.figures.runTimesUs = std::move(timesUs);
    return s;
}

// Seven runs of one job on a quiet machine, and of a contender 20% slower.
const std::vector<double> quiet = {1000, 1004, 998, 1010, 1002, 997, 1006};
// The middle values in sorted order are 1002 for quiet, 1001 here and 1201 for slower. The value
// 1000 is also in quiet, a tie that the slower sample does not have.
const std::vector<double> quietAgain = {1003, 999, 1008, 1001, 996, 1005, 1000};
const std::vector<double> slower = {1201, 1196, 1210, 1199, 1205, 1192, 1208};

TEST(Comparison, TellsAChangeFromNoise) {
    const Comparison same = history::compareResults(side("1", quiet), side("2", quietAgain));
    EXPECT_FALSE(same.significant);
    EXPECT_GT(same.test.pValue, 0.05);
    // A change that is not significant has an interval with 0 inside it.
    EXPECT_LT(same.changeInterval.low, 0);
    EXPECT_GT(same.changeInterval.high, 0);

    const Comparison slowerOne = history::compareResults(side("1", quiet), side("3", slower));
    EXPECT_TRUE(slowerOne.significant);
    // 1201 / 1002 - 1 is about 0.1986, the +19.9% of the table in the last test.
    EXPECT_NEAR(slowerOne.medianChange, 1201.0 / 1002 - 1, 1e-12);
    EXPECT_LE(slowerOne.changeInterval.low, slowerOne.medianChange);
    EXPECT_GE(slowerOne.changeInterval.high, slowerOne.medianChange);
    EXPECT_GT(slowerOne.changeInterval.low, 0.15);
    // Seven and seven runs can be ordered in C(14, 7) = 3432 ways; the two extreme orders give 2 /
    // 3432, about 0.00058, the smallest p these sizes allow.
    EXPECT_EQ(slowerOne.test.pValue, 2.0 / 3432); // every B run slower than every A run
    EXPECT_TRUE(slowerOne.warnings.empty());
}

// With the value 1000 on both sides, the normal approximation: U = 26.5, sigma^2 = 49/12 (15 -
// 6/182), p = erfc((|26.5 - 24.5| - 0.5) / sigma / sqrt 2); k = floor(25 - 1.96 sigma) = 9.
TEST(Comparison, TextShowsTheTableTheChangeOrATildeAndTheWarnings) {
    // Three differences give three warnings, in the order N, walk, machine. The reset walk is
    // printed as "unknown".
    ComparisonSide other = side("2 \"after\"", quietAgain);
    other.figures.n = 13;
    other.figures.walk.reset();
    other.figures.machine.usableProcessors = 4;
    // Times are in microseconds and printed in milliseconds. The median intervals run from the
    // smallest to the largest of seven runs, a span that covers the median with 1 - 2/2^7 = 98.4%;
    // leaving out one run at each end would cover only 87.5%. For a single run the same sum, 1 -
    // 2/2, gives the 0% further down.
    EXPECT_EQ(history::comparisonText(history::compareResults(side("1", quiet), other)),
              "Run times, B against A:\n"
              "        result  runs  median (ms)  interval of the median (ms)\n"
              "  A          1     7        1.002               0.997 to 1.010\n"
              "  B  2 \"after\"     7        1.001               0.996 to 1.008\n"
              "  median change: ~ (not significant: p = 0.848, n = 7 + 7; measured -0.1%, 95% "
              "interval -0.6% to +0.5%)\n"
              "Warning: the two differ in N: 12 against 13\n"
              "Warning: the two differ in walk: scalar against unknown\n"
              "Warning: the two differ in machine: CPU; 8 usable processors; 16.0 GiB; Linux 6.1 "
              "x86_64 against CPU; 4 usable processors; 16.0 GiB; Linux 6.1 x86_64\n");

    // One run a side: no interval reaches 95%, and each says what it reaches.
    EXPECT_EQ(
        history::comparisonText(history::compareResults(side("1", {1000}), side("3", {1500}))),
        "Run times, B against A:\n"
        "     result  runs  median (ms)  interval of the median (ms)\n"
        "  A       1     1        1.000          1.000 to 1.000 (0%)\n"
        "  B       3     1        1.500          1.500 to 1.500 (0%)\n"
        "  median change: ~ (not significant: p = 1.000, n = 1 + 1; measured +50.0%, 0% "
        "interval +50.0% to +50.0%)\n");
}

// The gate on synthetic run times: a side fails when it is slower beyond the noise and by more
// than the allowed part; a small or noisy change passes.
TEST(ComparisonGate, FailsOnlyASignificantSlowdownBeyondTheAllowedPart) {
    // Scaling all the times scales the median too, so the measured change is factor - 1: 1.3 gives
    // +30%.
    const auto scaled = [](double factor) {
        std::vector<double> times;
        for (const double t : quiet)
            times.push_back(t * factor);
        return times;
    };
    struct Row {
        const char* name;
        std::vector<double> contender;
        double allowed;
        bool failed;
    };
    // At 5% slower the fastest contender run, 997 * 1.05 = 1046.85, is still above the slowest
    // baseline run, 1010, so the change is significant and the allowed part alone decides. The
    // noisy row has a median of 1100, 9.8% above 1002 and past its 5%, but its runs of 900 to 1000
    // overlap the baseline, so it passes. The 30% faster row is significant as well, but in the
    // direction that does not fail.
    const Row rows[] = {
        {"30% slower, 20% allowed", scaled(1.3), 0.20, true},
        {"5% slower, 20% allowed", scaled(1.05), 0.20, false},
        {"5% slower, 2% allowed", scaled(1.05), 0.02, true},
        {"noise only, nothing allowed", quietAgain, 0.0, false},
        {"a noisy 10% slower median, 5% allowed",
         {900, 1300, 950, 1250, 1100, 1000, 1150},
         0.05,
         false},
        {"30% faster, nothing allowed", scaled(0.7), 0.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Comparison c = history::compareResults(side("1", quiet), side("2", row.contender));
        // The verdict is stored in c, which is why c is not const. The last argument is the
        // wording of the limit for the sentence; this loop checks only whether there is a
        // sentence.
        history::applyGate(c, row.allowed, "x%");
        ASSERT_TRUE(c.gate.has_value());
        EXPECT_EQ(c.gate->failed, row.failed);
        EXPECT_EQ(c.gate->sentence.empty(), !row.failed);
    }
    Comparison c = history::compareResults(side("1", quiet), side("2", scaled(1.3)));
    history::applyGate(c, 0.2, "20%");
    // The p here is 2 / 3432 again, rounded to four places, where the table of many sides prints
    // "p < 0.001".
    EXPECT_EQ(c.gate->sentence, "slower than the baseline: +30.0% [+29.2% \u2026 +30.8%], "
                                "p = 0.0006, more than the 20% allowed");
}

TEST(ComparisonGate, NamesWhatMakesTwoJobsUnlikeAndASideThatIsItsBaseline) {
    ComparisonSide other = side("2", quietAgain);
    other.figures.n = 11;
    other.figures.walk = "vector";
    const Comparison unlike = history::compareResults(side("1", quiet), other);
    EXPECT_EQ(unlike.jobDifferences,
              (std::vector<std::string>{"N (12 against 11)", "walk (scalar against vector)"}));
    // Neither side was given an id and their run times differ, so nothing makes them one result.
    EXPECT_FALSE(unlike.sameResult);

    // The run times differ on purpose: the equal ids alone make the two one result.
    ComparisonSide a = side("1", quiet);
    a.id = 1;
    ComparisonSide b = side("1", quietAgain);
    b.id = 1;
    const Comparison itself = history::compareResults(a, b);
    EXPECT_TRUE(itself.sameResult);
    EXPECT_TRUE(itself.jobDifferences.empty());
    EXPECT_EQ(itself.warnings, std::vector<std::string>{"B is the same result as A"});
    // A file and a saved result with the same runs are one result too.
    EXPECT_TRUE(history::compareResults(side("1", quiet), side("f.json", quiet)).sameResult);

    // Only the rank count differs from the other sides, so the cluster warning stands alone.
    ComparisonSide cluster = side("3", quietAgain);
    cluster.figures.clusterRanks = 2;
    EXPECT_EQ(history::compareResults(side("1", quiet), cluster).warnings,
              std::vector<std::string>{"B is a cluster job (2 ranks) and A a job of one machine"});
    // Among many sides, a warning names its side by its letter.
    EXPECT_EQ(
        history::compareWithFirst({side("1", quiet), side("2", quietAgain), cluster})[1].warnings,
        std::vector<std::string>{"C is a cluster job (2 ranks) and A a job of one machine"});
}

TEST(ComparisonGate, ManySidesMakeOneRowEachAgainstTheFirst) {
    const std::vector<Comparison> comparisons =
        history::compareWithFirst({side("1", quiet), side("2", quietAgain), side("3", slower)});
    // Three sides give two comparisons, as the baseline is not compared with itself: index 0 is B
    // and index 1 is C.
    ASSERT_EQ(comparisons.size(), 2u);
    EXPECT_EQ(comparisons[1].baseline.name, "1");
    EXPECT_EQ(comparisons[1].contender.name, "3");
    const std::string text = history::comparisonsText(comparisons);
    // A has no change columns. B's change is replaced by "~" while its interval and p stay; C's is
    // printed, being significant.
    EXPECT_EQ(text,
              "Run times against A (\"~\": no change beyond the noise, p > 0.05):\n"
              "     result  runs  median (ms)  95% interval (ms)  change  95% interval of the "
              "change          p\n"
              "  A       1     7        1.002     0.997 to 1.010\n"
              "  B       2     7        1.001     0.996 to 1.008       ~              -0.6% to "
              "+0.5%  p = 0.848\n"
              "  C       3     7        1.201     1.192 to 1.210  +19.9%            +19.1% to "
              "+20.7%  p < 0.001\n")
        << text;
}

} // namespace
