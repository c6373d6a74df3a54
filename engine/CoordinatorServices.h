#pragma once

#include "bignum/BigInteger.h"
#include "engine/Partition.h"
#include "engine/RangeWorker.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Thread.h"

#include <cstddef>
#include <cstdint>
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
// allocation, stand in for a worker). A default-constructed table is the real thing.
struct CoordinatorServices {
    std::uint32_t (*beginTimerPeriod)(std::uint32_t ms) = platform::beginTimerPeriod;
    void (*endTimerPeriod)(std::uint32_t ms) = platform::endTimerPeriod;
    std::uint32_t (*millisecondClock)() = platform::millisecondClock;
    platform::EventHandle (*createEvent)() = platform::createEvent;
    // Thread starts: 0, or the errno of the refusal, which decides how the job's failure reads.
    int (*startWorker)(platform::ThreadProc proc, void* parameter) = startWorkerThread;
    // Returns once every valid event given has been signalled; false if one was invalid.
    bool (*waitForAll)(const platform::EventHandle* events,
                       std::size_t count) = platform::waitForAll;
    void (*closeEvent)(platform::EventHandle event) = platform::closeEvent;
    // Starts the coordinator thread itself (launchBenchmark).
    int (*startCoordinator)(platform::ThreadProc proc, void* parameter) = startCoordinatorThread;
    // The records of the job; the coordinator's largest allocation.
    std::vector<RangeTask> (*partition)(std::uint32_t n, const bignum::BigInteger& total,
                                        std::uint32_t threads) = partitionRange;
    // What each worker thread runs on its record: it must signal the record's doneEvent once.
    platform::ThreadProc workerProc = RangeThreadProc;
};
