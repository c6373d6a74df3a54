#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

TEST(AvailableMemory, SomethingIsAvailable) {
    EXPECT_GT(platform::availableMemoryBytes(), 16 * MiB);
}

// Under an address-space limit only what the mapped program leaves of it is available.
TEST(AvailableMemory, AddressSpaceLimitLessWhatIsMapped) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory cannot live under an address-space limit";
#endif
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    const std::uint64_t limit = 320 * MiB;
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < limit)
        GTEST_SKIP() << "the hard address-space limit is already lower";
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(limit);
    // Lowering a soft limit needs no privilege, and it can be raised again up to the hard one.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    const std::uint64_t available = platform::availableMemoryBytes();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_LT(available, limit);
}

} // namespace
