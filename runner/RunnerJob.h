#pragma once

#include "engine/BenchmarkJob.h"
#include "engine/Coordinator.h"

#include <memory>

// One job launched and waited for, as the runner runs each of its jobs. A coordinator thread
// that the system refuses for want of memory comes back as the job with the memory failure, to
// be reported as such; one refused by a thread limit as nullptr (runBenchmark's refusal).
std::unique_ptr<BenchmarkJob> runRunnerJob(std::unique_ptr<BenchmarkJob> job,
                                           JobProgress* progress = nullptr);
