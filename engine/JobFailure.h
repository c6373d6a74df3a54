#pragma once

// What stopped a job (BenchmarkJob::failure) or a sweep (SweepResult::failure). Compared by
// value: the texts are for people, and a literal's address differs from one library to another.
enum class JobFailure {
    none,          // measured in full
    timerPeriod,   // the 1 ms timer resolution was refused
    eventCreation, // a worker's event could not be created
    threadStart,   // a worker thread was refused by a limit on threads or otherwise
    workerWait,    // the wait for the workers failed
    outOfMemory,   // an allocation of the job, a worker's or a thread start's ran out
    cancelled,     // the job's cancel flag
    stopped,       // its monitor's stop request
    noJobThread,   // a sweep's job could not be started on a thread of its own
};

// The failure's own sentence, as the front ends show it; empty for none.
constexpr const char* text(JobFailure failure) noexcept {
    switch (failure) {
    case JobFailure::none:
        return "";
    case JobFailure::timerPeriod:
        return "Could not set the timer resolution to 1 ms.";
    case JobFailure::eventCreation:
        return "Could not create an event.";
    case JobFailure::threadStart:
        return "Could not start a worker thread.";
    case JobFailure::workerWait:
        return "Could not wait for the worker threads.";
    case JobFailure::outOfMemory:
        return "Not enough memory for the job.";
    case JobFailure::cancelled:
        return "The benchmark was cancelled.";
    case JobFailure::stopped:
        return "The benchmark was stopped.";
    case JobFailure::noJobThread:
        return "Could not start the benchmark's thread.";
    }
    return "";
}
