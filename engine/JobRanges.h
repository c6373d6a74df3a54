#pragma once

#include "bignum/BigInteger.h"
#include "engine/RangeWorker.h"

#include <cstdint>
#include <vector>

// The work of a job as its coordinator cut it: the count of one run (n!) and each worker's
// half-open index range [first, last), in worker order. The report reads these, never a
// partition of its own, so that it describes what ran.
struct RangeBounds {
    bignum::BigInteger first;
    bignum::BigInteger last;
};

struct JobRanges {
    bignum::BigInteger total;
    std::vector<RangeBounds> ranges;
};

// The ranges of tasks over total, taken out of them: the tasks' bounds are left empty.
JobRanges takeRanges(bignum::BigInteger total, std::vector<RangeTask>& tasks);

// The ranges that the coordinator cuts total (n!) into for threads workers: what a job that ran
// with those figures ran, for a job rebuilt from a record of it.
JobRanges partitionedRanges(std::uint32_t n, bignum::BigInteger total, std::uint32_t threads);
