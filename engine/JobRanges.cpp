/*
 * Gathers a job's total and its workers' bounds into one record, moving the big numbers instead of
 * copying them.
 */
#include "engine/JobRanges.h"

#include "engine/Partition.h"

#include <utility>

JobRanges takeRanges(bignum::BigInteger total, std::vector<RangeTask>& tasks) {
    JobRanges job{std::move(total), {}};
    job.ranges.reserve(tasks.size());
    for (RangeTask& task : tasks)
        job.ranges.push_back({std::move(task.first), std::move(task.last)});
    return job;
}

JobRanges partitionedRanges(std::uint32_t n, bignum::BigInteger total, std::uint32_t threads) {
    std::vector<RangeTask> tasks = partitionRange(n, total, threads);
    // Moved only now: partitionRange above still had to read total.
    return takeRanges(std::move(total), tasks);
}
