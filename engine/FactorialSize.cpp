#include "engine/FactorialSize.h"

#include <cmath>

FactorialSize estimateFactorialSize(std::uint32_t n) {
    // lgamma(n + 1) = ln n!; a small margin covers the rounding of the logarithm.
    const double log2Factorial = std::lgamma(static_cast<double>(n) + 1.0) / std::log(2.0);
    FactorialSize size;
    size.decimalDigits = std::floor(log2Factorial * std::log10(2.0)) + 1;
    const double blockBytes = std::ceil((log2Factorial + 1) / 32) * 4;
    // The number itself, a few times its size of working space, and one byte a digit of text.
    size.bytesNeeded = static_cast<std::uint64_t>(6 * blockBytes + size.decimalDigits);
    return size;
}

std::optional<std::string> factorialSizeRefusal(std::uint32_t n, std::uint64_t availableBytes) {
    const FactorialSize size = estimateFactorialSize(n);
    if (size.bytesNeeded <= availableBytes)
        return std::nullopt;
    const auto mib = [](double bytes) { return std::to_string(static_cast<std::uint64_t>(std::ceil(bytes / (1024.0 * 1024.0)))); };
    return "N! has about " + std::to_string(static_cast<std::uint64_t>(size.decimalDigits)) +
           " digits: computing it needs about " + mib(static_cast<double>(size.bytesNeeded)) +
           " MiB of memory, more than the " + mib(static_cast<double>(availableBytes)) +
           " MiB available.";
}
