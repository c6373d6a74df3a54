#include "engine/JobRanges.h"

#include <utility>

JobRanges takeRanges(bignum::BigInteger total, std::vector<RangeTask>& tasks) {
    JobRanges job{std::move(total), {}};
    job.ranges.reserve(tasks.size());
    for (RangeTask& task : tasks)
        job.ranges.push_back({std::move(task.first), std::move(task.last)});
    return job;
}
