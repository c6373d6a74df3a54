#include "engine/NextPermutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

using Values = std::vector<std::uint32_t>;

namespace {

bool step(Values& values) {
    return nextPermutation(values.data(), values.data() + values.size());
}

std::string show(const Values& values) {
    std::string text;
    for (const std::uint32_t v : values)
        text += std::to_string(v) + ' ';
    return text;
}

TEST(NextPermutation, SingleSteps) {
    struct Row {
        Values before;
        bool result;
        Values after;
    };
    const Row rows[] = {
        {{0, 1, 2}, true, {0, 2, 1}},
        {{1, 3, 2}, true, {2, 1, 3}},
        {{2, 1, 0}, false, {0, 1, 2}}, // the greatest goes round to the smallest
        {{}, false, {}},               // too short to change
        {{7}, false, {7}},
        {{1, 1, 2}, true, {1, 2, 1}}, // repeated values
        {{1, 2, 1}, true, {2, 1, 1}},
        {{2, 1, 1}, false, {1, 1, 2}},
        {{5, 5, 5}, false, {5, 5, 5}},
        {{0, 0xFFFFFFFFu}, true, {0xFFFFFFFFu, 0}}, // compared as unsigned
    };
    for (const Row& row : rows) {
        Values values = row.before;
        EXPECT_EQ(step(values), row.result) << show(row.before);
        EXPECT_EQ(values, row.after) << show(row.before);
    }
}

// Steps every arrangement through its whole cycle next to std::next_permutation: distinct
// values up to seven, and seeded random multisets with repeats and values of the top bit.
TEST(NextPermutation, WholeCyclesMatchStdNextPermutation) {
    std::vector<Values> starts;
    for (std::uint32_t n = 0; n <= 7; ++n) {
        Values ascending(n);
        std::iota(ascending.begin(), ascending.end(), 0u);
        starts.push_back(ascending);
    }
    const std::uint32_t seed = 4242;
    std::mt19937 random(seed);
    const std::uint32_t palette[] = {0, 1, 2, 3, 0x80000000u, 0xFFFFFFFFu};
    for (int i = 0; i < 200; ++i) {
        Values values(random() % 9);
        for (std::uint32_t& v : values)
            v = palette[random() % std::size(palette)];
        starts.push_back(values);
    }

    for (const Values& start : starts) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", start " << show(start));
        Values ours = start;
        Values reference = start;
        for (;;) {
            const bool expected = std::next_permutation(reference.begin(), reference.end());
            ASSERT_EQ(step(ours), expected) << "at " << show(reference);
            ASSERT_EQ(ours, reference);
            if (!expected)
                break;
        }
    }
}

// One step from every sequence of up to five values over an alphabet with ties and values near
// 2^32: every order of the last three values, with and without equal neighbours, with an ascent
// inside them or further left, and the greatest arrangement.
TEST(NextPermutation, EveryShortSequenceStepsLikeStdNextPermutation) {
    const std::uint32_t alphabet[] = {0, 1, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (std::size_t length = 0; length <= 5; ++length) {
        std::size_t sequences = 1;
        for (std::size_t i = 0; i < length; ++i)
            sequences *= std::size(alphabet);
        for (std::size_t code = 0; code < sequences; ++code) {
            Values start(length);
            for (std::size_t i = 0, rest = code; i < length; ++i, rest /= std::size(alphabet))
                start[i] = alphabet[rest % std::size(alphabet)];
            Values ours = start;
            Values reference = start;
            const bool expected = std::next_permutation(reference.begin(), reference.end());
            EXPECT_EQ(step(ours), expected) << show(start);
            EXPECT_EQ(ours, reference) << show(start);
        }
    }
}

} // namespace
