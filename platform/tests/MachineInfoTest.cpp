/*
 * Checks the readers of the processor and memory texts and the time format on fixed input, then
 * the whole record on the machine that runs the test. That last test can only ask for plausible
 * values, such as no more usable processors than logical ones.
 */
#include "platform/MachineInfo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>

namespace {

TEST(MachineInfoTest, CpuModelAndMemoryFromProcTexts) {
    const char* cpuinfo = "processor\t: 0\nvendor_id\t: GenuineIntel\n"
                          "model name\t: Intel(R) Xeon(R) CPU @ 2.20GHz  \nmodel\t\t: 85\n"
                          "processor\t: 1\nmodel name\t: second\n";
    // The first of the two model names counts, without its trailing blanks, and a plain "model"
    // line is not taken for one.
    EXPECT_EQ(platform::cpuModelFromCpuinfo(cpuinfo), "Intel(R) Xeon(R) CPU @ 2.20GHz");
    EXPECT_EQ(platform::cpuModelFromCpuinfo("processor : 0\nmodel : 85\n"), "");

    // A kB is 1024 bytes, so 2 kB gives 2048, with or without a final newline. A missing number or
    // another unit gives 0.
    const struct {
        const char* meminfo;
        std::uint64_t bytes;
    } cases[] = {
        {"MemTotal:       16318412 kB\nMemFree:  1 kB\n", 16318412ull * 1024},
        {"MemFree: 5 kB\nMemTotal: 2 kB", 2048},
        {"MemTotal: lots\n", 0},
        {"MemTotal: 12 MB\n", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::memTotalFromMeminfo(c.meminfo), c.bytes) << c.meminfo;
}

TEST(MachineInfoTest, UtcTimeInIso8601) {
    using namespace std::chrono;
    EXPECT_EQ(platform::isoUtcText(system_clock::time_point{}), "1970-01-01T00:00:00Z");
    const auto moment = sys_days{year{2026} / 12 / 22} + hours{6} + minutes{5} + seconds{9};
    // The fraction is cut off, not rounded: 9.999 s stays 09.
    EXPECT_EQ(platform::isoUtcText(moment + milliseconds{999}), "2026-12-22T06:05:09Z");
}

TEST(MachineInfoTest, ThisMachine) {
    const platform::MachineInfo info = platform::collectMachineInfo();
    EXPECT_FALSE(info.cpuModel.empty());
    EXPECT_GE(info.logicalProcessors, 1u);
    EXPECT_GE(info.usableProcessors, 1u);
    EXPECT_LE(info.usableProcessors, info.logicalProcessors);
    EXPECT_GT(info.memoryBytes, 0u);
    EXPECT_EQ(info.kernel.rfind("Linux ", 0), 0u) << info.kernel;
    EXPECT_FALSE(info.compiler.empty());
    EXPECT_NE(info.buildType, "unknown");
    EXPECT_NE(info.programVersion, "unknown");
    // The length of a text such as 1970-01-01T00:00:00Z.
    ASSERT_EQ(info.startTime.size(), 20u);
    EXPECT_EQ(info.startTime.back(), 'Z');
}

} // namespace
