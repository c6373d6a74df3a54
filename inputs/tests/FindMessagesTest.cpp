#include "inputs/FindMessages.h"

#include "engine/JobFailure.h"

#include <gtest/gtest.h>

// Every failure as the front ends report it, whole: the texts are part of what users and
// scripts read.
TEST(JobFailureText, EveryFailureReadsAsItsOwnSentence) {
    struct Row {
        JobFailure failure;
        const char* expected;
    };
    const std::string notComplete = "The benchmark did not complete: ";
    const Row rows[] = {
        {JobFailure::timerPeriod, "Could not set the timer resolution to 1 ms."},
        {JobFailure::eventCreation, "Could not create an event."},
        {JobFailure::threadStart, "Could not start a worker thread."},
        {JobFailure::workerWait, "Could not wait for the worker threads."},
        {JobFailure::outOfMemory, "Not enough memory for the job."},
        {JobFailure::cancelled, "The benchmark was cancelled."},
        {JobFailure::stopped, "The benchmark was stopped."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_STREQ(text(row.failure), row.expected);
        EXPECT_EQ(jobFailureText(row.failure), notComplete + row.expected);
    }
    EXPECT_STREQ(text(JobFailure::none), "");
    // A job whose own thread was refused never ran: it reads as the refused job thread does.
    EXPECT_STREQ(text(JobFailure::noJobThread), "Could not start the benchmark's thread.");
    EXPECT_EQ(jobFailureText(JobFailure::noJobThread), jobThreadRefusedMessage);
}
