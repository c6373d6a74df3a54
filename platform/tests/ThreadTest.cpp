#include "platform/Thread.h"
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <limits>

using namespace std::chrono_literals;

namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::size_t sanitizerRoom = 2 * 1024 * 1024; // what the runtime's data is given
#else
constexpr std::size_t sanitizerRoom = 0;
#endif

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
    EXPECT_LT(probe.stackSize, 4 * requested + sanitizerRoom) << "the small stack was not applied";
}

TEST(Thread, StackSizeVariantReportsARefusedStartAndRunsNothing) {
    Probe probe;
    // No system can map a stack of half the address space.
    EXPECT_FALSE(platform::startThread(recordStackSize, &probe,
                                       std::numeric_limits<std::size_t>::max() / 2));
    EXPECT_FALSE(platform::waitForEvent(probe.done, 50ms));
}

// Why a start is refused, from the system's own refusal: a stack that cannot be mapped is a
// want of memory; a limit on processes (here the per-user one, in a child process of its own:
// root becomes nobody first, whom the limit binds) is a thread limit.
TEST(Thread, ARefusedStartSaysWhy) {
    Probe probe;
    EXPECT_EQ(platform::startThreadFor(recordStackSize, &probe,
                                       std::numeric_limits<std::size_t>::max() / 2),
              ENOMEM);
    EXPECT_EQ(platform::startThreadFor(recordStackSize, &probe, std::numeric_limits<std::size_t>::max()),
              ENOMEM);

#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "the thread checker does not start threads in a forked child";
#endif
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        const rlimit none{1, 1}; // the user has this process at least
        if (setrlimit(RLIMIT_NPROC, &none) != 0)
            _exit(2);
        _exit(platform::startThreadFor(recordStackSize, &probe, 256 * 1024) == EAGAIN ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no user for the per-user limit to bind";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a thread limit was not told as EAGAIN";
}

// Every thread's stack is taken back once it has ended; thousands of starts in a row reuse
// them instead of mapping ever more (2000 fresh stacks would add two mappings each; the margin
// leaves room for a sanitizer's own mappings per thread).
TEST(Thread, StacksOfEndedThreadsAreReused) {
    const auto mappings = [] {
        std::ifstream maps("/proc/self/maps");
        std::size_t lines = 0;
        for (std::string line; std::getline(maps, line);)
            ++lines;
        return lines;
    };
    const std::size_t before = mappings();
    for (int i = 0; i < 2000; ++i) {
        Probe probe;
        ASSERT_TRUE(platform::startThread(recordStackSize, &probe, 256 * 1024));
        ASSERT_TRUE(platform::waitForEvent(probe.done, 10s));
    }
    EXPECT_LT(mappings(), before + 500);
}

} // namespace
