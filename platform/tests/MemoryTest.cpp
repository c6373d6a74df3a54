#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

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

// The allocator's arenas, as it describes itself.
std::size_t mallocArenas() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr)
        return 0;
    malloc_info(0, stream);
    std::fclose(stream);
    const std::string info(text, size);
    std::free(text);
    std::size_t heaps = 0;
    for (std::size_t at = info.find("<heap nr="); at != std::string::npos;
         at = info.find("<heap nr=", at + 1))
        ++heaps;
    return heaps;
}

// Threads that allocate at the same time, once arenas are limited, add none: each would
// otherwise reserve address space of its own (a job's outcome under a limit then depends on
// when its workers first allocate).
TEST(MallocArenas, LimitedThreadsShareTheArenasThereAre) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime replaces the allocator";
#endif
    platform::limitMallocArenas();
    const std::size_t before = mallocArenas();
    ASSERT_GT(before, 0u) << "malloc_info describes no arena";
    constexpr int threads = 8;
    std::latch allocated(threads);
    std::latch counted(1);
    std::vector<std::jthread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&] {
            void* volatile block = std::malloc(100); // kept, so that it is made
            allocated.count_down();
            counted.wait(); // every thread alive, holding its block, while the arenas are counted
            std::free(block);
        });
    allocated.wait();
    const std::size_t during = mallocArenas();
    counted.count_down();
    EXPECT_EQ(during, before);
}

} // namespace
