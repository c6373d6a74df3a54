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
