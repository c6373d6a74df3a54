#pragma once

#include "bignum/BigInteger.h"
#include "engine/Partition.h"
#include "engine/RangeWorker.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Thread.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Each worker's call tree is shallow (the unranking and the walk), so a small stack is plenty,
// and thousands of workers per run do not reserve gigabytes of address space.
inline constexpr std::size_t workerStackSize = 256 * 1024;

// Starts a worker thread with a stack of workerStackSize bytes, or the coordinator's thread with
// the system's default stack. 0, or the system's refusal (platform::startThreadFor): ENOMEM
// when there was no memory for the thread, EAGAIN when a limit on threads refused it.
int startWorkerThread(platform::ThreadProc proc, void* parameter);
int startCoordinatorThread(platform::ThreadProc proc, void* parameter);

// The platform services and the engine steps that the coordinator calls, as one table so that
// tests can replace one (refuse an event, a thread or the coordinator's own thread, fail an
// allocation, stand in for a worker). A default-constructed table is the real thing. Each entry
// is a function object, so that a replacement carries its own state (a test's record of the
// calls) rather than reaching for a global; they are called from the coordinator thread only.
struct CoordinatorServices {
    std::function<std::uint32_t(std::uint32_t ms)> beginTimerPeriod = platform::beginTimerPeriod;
    std::function<void(std::uint32_t ms)> endTimerPeriod = platform::endTimerPeriod;
    std::function<std::uint32_t()> millisecondClock = platform::millisecondClock;
    std::function<platform::EventHandle()> createEvent = platform::createEvent;
    // Thread starts: 0, or the errno of the refusal, which decides how the job's failure reads.
    std::function<int(platform::ThreadProc proc, void* parameter)> startWorker = startWorkerThread;
    // Returns once every valid event given has been signalled; false if one was invalid.
    std::function<bool(const platform::EventHandle* events, std::size_t count)> waitForAll =
        platform::waitForAll;
    std::function<void(platform::EventHandle event)> closeEvent = platform::closeEvent;
    // Starts the coordinator thread itself (launchBenchmark), on the launching thread.
    std::function<int(platform::ThreadProc proc, void* parameter)> startCoordinator =
        startCoordinatorThread;
    // The records of the job; the coordinator's largest allocation. No records when stop asked
    // the cut to end early.
    std::function<std::vector<RangeTask>(std::uint32_t n, const bignum::BigInteger& total,
                                         std::uint32_t threads, bignum::Cancellation stop)>
        partition =
            [](std::uint32_t n, const bignum::BigInteger& total, std::uint32_t threads,
               bignum::Cancellation stop) { return partitionRange(n, total, threads, stop); };
    // What each worker thread runs on its record: it must signal the record's doneEvent once.
    platform::ThreadProc workerProc = RangeThreadProc;
};
