#include "engine/FactorialSize.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// n!'s block array and the working space of its product or of its decimal conversion, in
// arrays of n!'s size, n! included: measured up to 5.0 for the product and from 5.0 to 7.9 for
// the conversion beside its reserved string between 100,000 and 10,000,000 (7.9 at 1,750,000,
// 7.4 at 1,000,000: steps that follow the conversion's powers); the rest is a margin for the
// sizes not measured.
constexpr double workingArrays = 8.5;

// The text, about 2.4 arrays: one string reserved whole, or a string stream's buffer grown by
// doubling beside the conversion (measured: the stream's whole peak up to 10.7 arrays, at
// 1,750,000, against the string's 10.3), then the string taken from it once the conversion's
// working space is gone.
constexpr double textCopies = 1.5;

// Streams and the smallest numbers, whatever n is.
constexpr double fixedBytes = 64 * 1024;

// Per worker, whatever n is: its record, its event, its run's timing and its figures in the
// report (measured: 1.3 KiB a thread at 30,000 threads of N = 5, one run), and its stack's pages
// in use while it runs (the thread's control block at the stack's top, the walk's frames).
constexpr double workerRecordBytes = 1024;
constexpr double workerStackBytes = 8 * 1024;
// Numbers as big as n! per worker: its range's first and last, and its counter.
constexpr double workerNumbers = 3;
// Per element of a worker's permutation: the element, and its node in the pool list.
constexpr double workerElementBytes = 4 + 32;

std::string mebibytes(double bytes) {
    return std::to_string(static_cast<std::uint64_t>(std::ceil(bytes / (1024.0 * 1024.0))));
}

double factorialBlockBytes(std::uint32_t n) {
    const double bits = std::floor(std::lgamma(static_cast<double>(n) + 1.0) / std::log(2.0)) + 1;
    return std::ceil(bits / 32) * 4;
}

} // namespace

FactorialSize estimateFactorialSize(std::uint32_t n) {
    // lgamma(n + 1) = ln n!, accurate to a few units in the last place: the digit count is exact
    // unless log10 n! lies within about 1e-5 of a whole number, and then at most 1 off.
    const double lnFactorial = std::lgamma(static_cast<double>(n) + 1.0);
    FactorialSize size;
    size.decimalDigits = std::floor(lnFactorial / std::log(10.0)) + 1;
    const double blockBytes = factorialBlockBytes(n);
    size.bytesNeeded = static_cast<std::uint64_t>(workingArrays * blockBytes +
                                                  textCopies * size.decimalDigits + fixedBytes);
    return size;
}

std::optional<std::string> factorialSizeRefusal(std::uint32_t n, std::uint64_t availableBytes) {
    const FactorialSize size = estimateFactorialSize(n);
    if (size.bytesNeeded <= availableBytes)
        return std::nullopt;
    return "N! has about " + std::to_string(static_cast<std::uint64_t>(size.decimalDigits)) +
           " digits: computing it needs about " + mebibytes(static_cast<double>(size.bytesNeeded)) +
           " MiB of memory, more than the " + mebibytes(static_cast<double>(availableBytes)) +
           " MiB available.";
}

std::uint64_t threadsBytesNeeded(std::uint32_t n, std::uint32_t threads) {
    const double perWorker = workerRecordBytes + workerStackBytes +
                             workerNumbers * factorialBlockBytes(n) +
                             workerElementBytes * static_cast<double>(n);
    const double total = perWorker * static_cast<double>(threads);
    // Beyond 2^64 bytes (a huge n! with many threads) no count is needed: nothing has that much.
    constexpr double beyondAnyMemory = 18446744073709549568.0; // the last double below 2^64
    return total >= beyondAnyMemory ? UINT64_MAX : static_cast<std::uint64_t>(total);
}

std::optional<std::string> threadCountRefusal(std::uint32_t n, std::uint32_t threads,
                                              std::uint64_t availableBytes) {
    const std::uint64_t needed = threadsBytesNeeded(n, threads);
    if (needed <= availableBytes)
        return std::nullopt;
    return std::to_string(threads) + (threads == 1 ? " thread needs" : " threads need") +
           " about " + mebibytes(static_cast<double>(needed)) + " MiB of memory, more than the " +
           mebibytes(static_cast<double>(availableBytes)) + " MiB available.";
}
