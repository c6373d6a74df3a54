/*
 * Gathers a description of the machine and the build from /proc, system calls and compile-time
 * macros. The two /proc texts go through one "key: value" line search, kept apart from the file
 * reading so that the parsers work on any text. A source that cannot be read does not stop the
 * collection: its field gets "unknown", 0 or 1 instead.
 */
#include "platform/MachineInfo.h"

#include "platform/Processors.h"
#include "quorvex/Version.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <ctime>
#include <fstream>
#include <iterator>

// Set by the build from its configuration.
#ifndef QUORVEX_BUILD_TYPE
#define QUORVEX_BUILD_TYPE "unknown"
#endif

namespace platform {

namespace {

std::string fileText(const char* path) {
    std::ifstream file(path);
    // Read to the end of the stream, not by size, as /proc files report a size of 0; an unopened
    // file gives an empty string.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The value after "key:" on the first line whose key (before the colon, trimmed) is key.
std::string_view fieldValue(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline leaves text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const auto colon = line.find(':');
        // The whole key must match, so a "model" line is not taken for "model name".
        if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == key)
            return trimmed(line.substr(colon + 1));
    }
    return {};
}

std::string kernelText() {
    utsname names{};
    if (uname(&names) != 0)
        return "unknown";
    return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

// clang defines __GNUC__ too, so it has to be tested first.
std::string compilerText() {
#if defined(__clang__)
    return "clang " __clang_version__;
#elif defined(__GNUC__)
    return "g++ " __VERSION__;
#else
    return "unknown";
#endif
}

} // namespace

std::string cpuModelFromCpuinfo(std::string_view cpuinfo) {
    // Copied because the view points into the caller's text, a temporary in collectMachineInfo.
    return std::string(fieldValue(cpuinfo, "model name"));
}

std::uint64_t memTotalFromMeminfo(std::string_view meminfo) {
    const std::string_view value = fieldValue(meminfo, "MemTotal"); // "16318412 kB"
    std::uint64_t kilobytes = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), kilobytes);
    // For "16318412 kB" the digits stop before " kB", which trims to the required unit, giving
    // 16318412 x 1024 = 16710053888 bytes. An empty value fails in from_chars.
    if (error != std::errc{} || trimmed(std::string_view(end, value.data() + value.size())) != "kB")
        return 0;
    return kilobytes * 1024;
}

std::string isoUtcText(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    // The text takes 20 characters and a terminator, so 32 are enough.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(text, length);
}

MachineInfo collectMachineInfo(std::chrono::system_clock::time_point startTime) {
    MachineInfo info;
    info.cpuModel = cpuModelFromCpuinfo(fileText("/proc/cpuinfo"));
    if (info.cpuModel.empty())
        info.cpuModel = "unknown";
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    // sysconf returns -1 on failure, which becomes 1 here.
    info.logicalProcessors = configured > 0 ? static_cast<std::uint32_t>(configured) : 1;
    info.usableProcessors = processorCount();
    info.memoryBytes = memTotalFromMeminfo(fileText("/proc/meminfo"));
    info.kernel = kernelText();
    info.compiler = compilerText();
    info.buildType = QUORVEX_BUILD_TYPE;
    info.programVersion = quorvexVersionText;
    info.startTime = isoUtcText(startTime);
    return info;
}

} // namespace platform
