#pragma once

#include "bignum/BigInteger.h"
#include "bignum/Cancellation.h"
#include "engine/RangeWorker.h"

#include <cstdint>
#include <vector>

// Cuts the index range [0, total) into `threads` adjoining ranges, ascending: with
// chunk = floor(total / threads), record i gets [i x chunk, (i+1) x chunk), except that the last
// one ends at total and so also takes the remainder. Every record gets n; doneEvent keeps its
// initial value. threads = 0 throws the big-number division-by-zero error. With thousands of
// records of a large n! the cut takes seconds: stop is read between the records, and a stop
// returns no records at all.
std::vector<RangeTask> partitionRange(std::uint32_t n, const bignum::BigInteger& total,
                                      std::uint32_t threads, bignum::Cancellation stop = {});
