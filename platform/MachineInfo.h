#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What a result needs beside it to be compared with one from another machine.
struct MachineInfo {
    std::string cpuModel;                // "model name" of /proc/cpuinfo; "unknown" without one
    std::uint32_t logicalProcessors = 1; // configured in the system
    std::uint32_t usableProcessors = 1;  // in this process's affinity mask
    std::uint64_t memoryBytes = 0;       // MemTotal; 0 when unknown
    std::string kernel;                  // uname: system, release and machine
    std::string compiler;                // the compiler that built this program, with its version
    std::string buildType;               // the build configuration, e.g. "Release"
    std::string programVersion;          // the project's version
    std::string startTime;               // UTC, ISO 8601 to the second: "2026-12-22T06:25:31Z"
};

// The machine's details, with startTime taken from the given moment (the start of the job).
MachineInfo collectMachineInfo(
    std::chrono::system_clock::time_point startTime = std::chrono::system_clock::now());

// The first "model name" value of a /proc/cpuinfo text, trimmed; empty when there is none.
std::string cpuModelFromCpuinfo(std::string_view cpuinfo);

// The MemTotal of a /proc/meminfo text in bytes; 0 when there is none.
std::uint64_t memTotalFromMeminfo(std::string_view meminfo);

// The moment in UTC, ISO 8601 to the second, e.g. "1970-01-01T00:00:00Z".
std::string isoUtcText(std::chrono::system_clock::time_point moment);

} // namespace platform
