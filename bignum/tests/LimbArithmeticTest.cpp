// The 64-bit limb division behind the radix conversion: the reciprocal divisor and the rare
// add-back step of the long division. Everything else of it is covered through the text of
// random numbers in every base (DifferentialTest).

#include "bignum/detail/LimbArithmetic.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace bignum;

using bignum::detail::Limb;
using bignum::detail::LimbDivisor;

namespace {
__extension__ typedef unsigned __int128 Wide;
}

TEST(LimbDivisor, ReciprocalDivisionMatchesHardwareDivisionAtTheEdges) {
    constexpr std::uint64_t seed = 77;
    std::mt19937_64 random(seed);
    const Limb max = ~Limb{0};
    std::vector<Limb> divisors = {Limb{1} << 63, max, (Limb{1} << 63) + 1, 10000000000000000000u};
    for (int i = 0; i < 200; ++i) {
        divisors.push_back(random() | (Limb{1} << 63));
    }
    for (const Limb d : divisors) {
        const LimbDivisor divisor(d);
        const Limb highs[] = {0, 1, d - 1, d / 2, random() % d};
        const Limb lows[] = {0, max, random()};
        for (const Limb high : highs) {
            for (const Limb low : lows) {
                const Wide n = (static_cast<Wide>(high) << 64) | low;
                Limb remainder = 0;
                const Limb quotient = divisor.divide(high, low, remainder);
                ASSERT_EQ(quotient, static_cast<Limb>(n / d)) << "seed " << seed << " d " << d;
                ASSERT_EQ(remainder, static_cast<Limb>(n % d)) << "seed " << seed << " d " << d;
            }
        }
    }
}

TEST(LimbLongDivision, AddBackStepIsReachedAndCorrect) {
    // qhat = 2^64 - 1 passes the two-limb test but is one too large: D6 adds v back.
    const Limb top = Limb{1} << 63;
    std::vector<Limb> u = {0, 0, top, top - 1, 0};
    const std::vector<Limb> v = {1, 0, top};
    const LimbDivisor vTop(top);
    EXPECT_EQ(detail::divideLimbsNormalised(u.data(), 5, v.data(), 3, vTop), 1u);
    EXPECT_EQ(u, (std::vector<Limb>{2, ~Limb{0}, top - 1, ~Limb{0} - 1, 0}));
}

TEST(LimbLongDivision, QhatIsClampedWhenTheWindowTopEqualsTheDivisorTop) {
    // At j = 0 the window's top limb equals v's top limb, so the estimate would not fit a limb.
    const Limb top = Limb{1} << 63;
    std::vector<Limb> u = {7, 3, top, 0};
    const std::vector<Limb> v = {5, top};
    EXPECT_EQ(detail::divideLimbsNormalised(u.data(), 4, v.data(), 2, LimbDivisor(top)), 0u);
    EXPECT_EQ(u, (std::vector<Limb>{12, top - 2, ~Limb{0}, 0}));
}
