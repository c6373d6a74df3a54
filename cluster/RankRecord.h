#pragma once

#include "engine/BenchmarkJob.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What one rank sends rank 0 after the job: its share as it ran it, on its own clock.
struct RankRecord {
    std::string host;
    std::uint32_t processors = 1; // the processor count of its host, as the Results box shows it
    std::string cpuModel;
    std::uint32_t durationMs = 0; // its job's own total
    // The first and last index of each of its ranges, decimal, in range order.
    std::vector<std::string> bounds;
    std::vector<RunTiming> runs;              // its measured runs, on its own steady clock
    std::vector<std::uint64_t> barrierLeftUs; // when it left the barrier before each of them
};

// A compact binary form for sending (MessagePack), and back. decodeRankRecord throws
// std::invalid_argument when the bytes are not a record.
std::vector<std::uint8_t> encodeRankRecord(const RankRecord& record);
RankRecord decodeRankRecord(std::span<const std::uint8_t> bytes);
