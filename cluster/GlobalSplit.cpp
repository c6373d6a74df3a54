/*
 * Computes one rank's ranges of the global split without asking the others, and checks reported
 * ranges for an exact cover.
 */
#include "cluster/GlobalSplit.h"

#include <cstddef>

using bignum::BigInteger;

std::vector<RangeTask> rankPartition(std::uint32_t n, const BigInteger& total, std::uint32_t ranks,
                                     std::uint32_t threadsPerRank, std::uint32_t rank) {
    const std::uint32_t workers = ranks * threadsPerRank;
    const BigInteger chunk = total / BigInteger(workers);
    const std::uint32_t firstWorker = rank * threadsPerRank;
    std::vector<RangeTask> tasks(threadsPerRank);
    // Skips the earlier ranks' ranges in one multiplication. For total 24 on 2 ranks of 5 threads
    // the chunk is 2, so rank 1 starts at 10.
    BigInteger cursor = chunk * BigInteger(firstWorker);
    for (std::uint32_t i = 0; i < threadsPerRank; ++i) {
        RangeTask& task = tasks[i];
        task.n = n;
        task.first = cursor;
        cursor.add(cursor, chunk);
        // The job's last range takes the remainder, as in the one-process split.
        task.last = firstWorker + i + 1 == workers ? total : cursor;
    }
    return tasks;
}

namespace {

// a <= b for decimal texts without leading zeros.
bool decimalNotAbove(const std::string& a, const std::string& b) {
    // Without leading zeros the longer text is the larger number; only equal lengths compare digit
    // by digit, so "9" is below "10".
    return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

} // namespace

bool rangesCoverExactly(const std::vector<std::string>& bounds, const std::string& total) {
    if (bounds.empty() || bounds.size() % 2 != 0 || bounds.front() != "0" || bounds.back() != total)
        return false;
    for (std::size_t i = 0; i < bounds.size(); i += 2) {
        if (!decimalNotAbove(bounds[i], bounds[i + 1]))
            return false;
        // Neighbours must share a bound: a gap or an overlap both show as a difference.
        if (i + 2 < bounds.size() && bounds[i + 1] != bounds[i + 2])
            return false;
    }
    return true;
}
