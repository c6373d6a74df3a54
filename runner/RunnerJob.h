#pragma once

#include "engine/BenchmarkJob.h"

#include <atomic>
#include <memory>

class LongJobNotice;
class RunProgressLine;

// One job launched and waited for, as the runner runs each of its jobs. While it runs, the
// launching thread looks at the job's monitor five times a second: line, when given, shows the
// progress, and a stop signal (stopSignal holding a signal's number) asks the job to stop; it
// then comes back with the stopped failure; notice, when given, is told of each look.
//
// A coordinator thread that the system refuses for want of memory comes back as the job with
// the memory failure, to be reported as such; one refused by a thread limit as nullptr
// (runBenchmark's refusal).
std::unique_ptr<BenchmarkJob> runRunnerJob(std::unique_ptr<BenchmarkJob> job,
                                           RunProgressLine* line = nullptr,
                                           const std::atomic<int>* stopSignal = nullptr,
                                           LongJobNotice* notice = nullptr);
