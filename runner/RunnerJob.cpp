#include "runner/RunnerJob.h"

#include "engine/Launch.h"

#include <cerrno>

std::unique_ptr<BenchmarkJob> runRunnerJob(std::unique_ptr<BenchmarkJob> job,
                                           JobProgress* progress) {
    BenchmarkJob refused = *job; // the request, should its thread be refused
    int startError = 0;
    std::unique_ptr<BenchmarkJob> done = runBenchmark(std::move(job), progress, {}, &startError);
    if (done == nullptr && startError == ENOMEM) {
        refused.failure = outOfMemoryFailure;
        return std::make_unique<BenchmarkJob>(std::move(refused));
    }
    return done;
}
