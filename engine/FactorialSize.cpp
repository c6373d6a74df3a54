#include "engine/FactorialSize.h"

#include <cmath>

namespace {

// n!'s block array and the working space of its product or of its decimal conversion, in
// arrays of n!'s size: measured up to 6.3 for the product (near N = 100,000) and 7.0 for the
// conversion (near 300,000), n! included; the rest is a margin for other sizes and machines.
constexpr double workingArrays = 9;

// A text collected in a string stream: the stream's buffer, grown by doubling, and the string
// taken from it (measured: 1.1 texts above the conversion's own peak).
constexpr double textCopies = 2;

// Streams and the smallest numbers, whatever n is.
constexpr double fixedBytes = 64 * 1024;

} // namespace

FactorialSize estimateFactorialSize(std::uint32_t n) {
    // lgamma(n + 1) = ln n!, accurate to a few units in the last place: the digit count is exact
    // unless log10 n! lies within about 1e-5 of a whole number, and then at most 1 off.
    const double lnFactorial = std::lgamma(static_cast<double>(n) + 1.0);
    FactorialSize size;
    size.decimalDigits = std::floor(lnFactorial / std::log(10.0)) + 1;
    const double bits = std::floor(lnFactorial / std::log(2.0)) + 1;
    const double blockBytes = std::ceil(bits / 32) * 4;
    size.bytesNeeded = static_cast<std::uint64_t>(workingArrays * blockBytes +
                                                  textCopies * size.decimalDigits + fixedBytes);
    return size;
}

std::optional<std::string> factorialSizeRefusal(std::uint32_t n, std::uint64_t availableBytes) {
    const FactorialSize size = estimateFactorialSize(n);
    if (size.bytesNeeded <= availableBytes)
        return std::nullopt;
    const auto mib = [](double bytes) {
        return std::to_string(static_cast<std::uint64_t>(std::ceil(bytes / (1024.0 * 1024.0))));
    };
    return "N! has about " + std::to_string(static_cast<std::uint64_t>(size.decimalDigits)) +
           " digits: computing it needs about " + mib(static_cast<double>(size.bytesNeeded)) +
           " MiB of memory, more than the " + mib(static_cast<double>(availableBytes)) +
           " MiB available.";
}
