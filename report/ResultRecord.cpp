/*
 * Makes a finished job's record, clearing its run-only pointers before the statistics are
 * computed.
 */
#include "report/ResultRecord.h"

#include <utility>

ResultRecord makeResultRecord(BenchmarkJob job, std::int32_t processors, std::string permutations,
                              platform::MachineInfo machine) {
    job.cancel = nullptr;
    job.monitor = nullptr;
    // Has to precede the return, which moves job away.
    RunStatistics statistics = computeRunStatistics(job);
    return {std::move(job), processors, std::move(permutations), std::move(machine),
            std::move(statistics)};
}
