#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How big n! is, estimated before computing it (log2 n! from lgamma), and the memory that
// computing it and its decimal text needs.
struct FactorialSize {
    double decimalDigits = 1; // the number of decimal digits of n!, exact or at most 1 off
    // n!, its text and the working space: an upper bound on the peak of computing n! and
    // collecting its text in a string.
    std::uint64_t bytesNeeded = 0;
};

FactorialSize estimateFactorialSize(std::uint32_t n);

// The refusal shown when n!, its text and the working space clearly cannot fit availableBytes;
// nullopt when the computation may go ahead.
std::optional<std::string> factorialSizeRefusal(std::uint32_t n, std::uint64_t availableBytes);

// The memory that threads workers of a job over n! take, every one of them possibly running at
// once: each worker's record (its range's two ends, each as big as n!, its event, its timings,
// its share in the report), its walk (a counter as big as n!, its permutation and pool of n
// elements) and the pages of its stack in use. A lower bound: what the thread library, the
// allocator and the kernel keep per thread comes on top.
std::uint64_t threadsBytesNeeded(std::uint32_t n, std::uint32_t threads);

// The refusal shown when those clearly cannot fit availableBytes ("T threads need about M MiB of
// memory, more than the A MiB available."); nullopt when the job may go ahead.
std::optional<std::string> threadCountRefusal(std::uint32_t n, std::uint32_t threads,
                                              std::uint64_t availableBytes);
