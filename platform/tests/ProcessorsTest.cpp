#include "platform/Processors.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The processors of the calling thread's mask, in ascending order.
std::vector<int> allowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            processors.push_back(cpu);
    return processors;
}

// nproc counts the processors this process may run on: an independent reference (without the
// OpenMP variables, which it would honour).
TEST(Processors, CountsWhatNprocCounts) {
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen("env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc", "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::array<char, 32> line{};
    ASSERT_NE(fgets(line.data(), static_cast<int>(line.size()), pipe.get()), nullptr);
    EXPECT_EQ(platform::processorCount(), static_cast<std::uint32_t>(std::stoul(line.data())));
}

// As under taskset: a thread confined to the first k allowed processors counts k, not every
// processor of the machine.
TEST(Processors, CountsOnlyTheProcessorsOfARestrictedMask) {
    const std::vector<int> allowed = allowedProcessors();
    ASSERT_FALSE(allowed.empty());
    for (std::size_t k = 1; k <= allowed.size() && k <= 3; ++k) {
        SCOPED_TRACE(k);
        std::uint32_t counted = 0;
        int setResult = -1;
        std::thread confined([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (std::size_t i = 0; i < k; ++i)
                CPU_SET(allowed[i], &set);
            setResult = pthread_setaffinity_np(pthread_self(), sizeof set, &set);
            counted = platform::processorCount();
        });
        confined.join();
        ASSERT_EQ(setResult, 0);
        EXPECT_EQ(counted, k);
    }
}

} // namespace
