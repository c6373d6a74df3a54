#pragma once

#include "bignum/BigInteger.h"
#include "engine/RangeWorker.h"

#include <cstdint>
#include <string>
#include <vector>

// A job spread over `ranks` processes of threadsPerRank workers each is the one-process job of
// ranks x threadsPerRank workers: the same ranges, each process running its own stretch of them.

// The records of one rank: records rank x T ... rank x T + T - 1 of
// partitionRange(n, total, ranks x T), with T = threadsPerRank, computed without the others. The
// product ranks x T must fit 32 bits and rank must be below ranks.
std::vector<RangeTask> rankPartition(std::uint32_t n, const bignum::BigInteger& total,
                                     std::uint32_t ranks, std::uint32_t threadsPerRank,
                                     std::uint32_t rank);

// Whether the ranges, given as decimal texts "first", "last" one pair after the other in range
// order, cover [0, total) exactly once: the first starts at 0, each starts where the one before
// ended, none runs backwards, the last ends at total (its decimal text).
bool rangesCoverExactly(const std::vector<std::string>& bounds, const std::string& total);
