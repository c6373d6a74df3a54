#pragma once

#include "engine/BenchmarkJob.h"
#include "engine/CoordinatorServices.h"

#include <cstdint>

// What BenchmarkJob::failure says when a job could not be carried out in full.
inline constexpr const char* timerPeriodFailure = "Could not set the timer resolution to 1 ms.";
inline constexpr const char* eventCreationFailure = "Could not create an event.";
inline constexpr const char* threadStartFailure = "Could not start a worker thread.";
inline constexpr const char* workerWaitFailure = "Could not wait for the worker threads.";

// The coordinator thread's body. parameter is a heap BenchmarkJob, which this thread owns until
// it posts WM_BENCHMARK_DONE with it to the main window. Always returns 0.
std::uint32_t BenchmarkThreadProc(void* parameter);

// Carries out the job with the given services and then hands it on: posted to the main window
// exactly once, whatever happened, or released when there is no window to take it. Times the
// whole job, from before the factorial to after the last run; every run starts one worker per
// range, each with a fresh event, and waits for all of them, then reports the runs done so far
// to job->runFinished when that is set. When an event or a worker cannot
// be had, the job stops there, after waiting for the workers already started, and failure says
// what failed; durationMs then stays as it was.
void runBenchmarkJob(BenchmarkJob* job, const CoordinatorServices& services);
