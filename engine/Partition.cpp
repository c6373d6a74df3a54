/*
 * Cuts the indices from 0 to total into adjoining half-open ranges, one per worker, each starting
 * where the previous one ends.
 */
#include "engine/Partition.h"

using bignum::BigInteger;

std::vector<RangeTask> partitionRange(std::uint32_t n, const BigInteger& total,
                                      std::uint32_t threads, bignum::Cancellation stop) {
    const BigInteger chunk = total / BigInteger(threads);
    std::vector<RangeTask> tasks(threads);
    BigInteger cursor(0u);
    for (std::uint32_t i = 0; i < threads; ++i) {
        // A stop drops the ranges cut so far: the caller gets the whole partition or an empty
        // vector.
        if (stop.requested())
            return {};
        RangeTask& task = tasks[i];
        task.n = n;
        task.first = cursor;
        cursor.add(cursor, chunk);
        // The last range also takes the division's remainder: 10 over 4 threads gives chunk 2 and
        // ends 2, 4, 6, 10.
        task.last = i + 1 == threads ? total : cursor;
    }
    return tasks;
}
