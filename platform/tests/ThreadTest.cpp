#include "platform/Thread.h"
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>

using namespace std::chrono_literals;

namespace {

struct Probe {
    platform::EventHandle done = platform::createEvent();
    std::size_t stackSize = 0;
    ~Probe() { platform::closeEvent(done); }
};

std::uint32_t recordStackSize(void* parameter) {
    auto& probe = *static_cast<Probe*>(parameter);
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &probe.stackSize);
        pthread_attr_destroy(&attributes);
    }
    platform::setEvent(probe.done);
    return 0;
}

TEST(Thread, StartThreadRunsTheProcedureWithItsArgument) {
    Probe probe;
    ASSERT_TRUE(platform::startThread(recordStackSize, &probe));
    EXPECT_TRUE(platform::waitForEvent(probe.done, 10s));
    EXPECT_GT(probe.stackSize, 0u);
}

TEST(Thread, StackSizeVariantGivesAtLeastTheRequestedStack) {
    constexpr std::size_t requested = 256 * 1024;
    Probe probe;
    ASSERT_TRUE(platform::startThread(recordStackSize, &probe, requested));
    EXPECT_TRUE(platform::waitForEvent(probe.done, 10s));
    EXPECT_GE(probe.stackSize, requested);
    EXPECT_LT(probe.stackSize, 4 * requested) << "the small stack was not applied";
}

TEST(Thread, StackSizeVariantReportsARefusedStartAndRunsNothing) {
    Probe probe;
    // No system can map a stack of half the address space.
    EXPECT_FALSE(platform::startThread(recordStackSize, &probe,
                                       std::numeric_limits<std::size_t>::max() / 2));
    EXPECT_FALSE(platform::waitForEvent(probe.done, 50ms));
}

TEST(Thread, StackFitsTellsAMappableStackFromOneThatCannotBe) {
    EXPECT_TRUE(platform::threadStackFits(256 * 1024));
    EXPECT_FALSE(platform::threadStackFits(std::numeric_limits<std::size_t>::max() / 2));
}

TEST(Thread, NoThreadLimitBindsAProcessFarBelowTheSystemMaximum) {
    rlimit perUser{};
    ASSERT_EQ(getrlimit(RLIMIT_NPROC, &perUser), 0);
    if (geteuid() != 0 && perUser.rlim_cur != RLIM_INFINITY)
        GTEST_SKIP() << "a per-user thread limit is set: it may bind";
    EXPECT_FALSE(platform::threadLimitMayBind());
}

} // namespace
