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

// Starts a worker thread with a stack of workerStackSize bytes. False when the system refuses
// the thread; throws std::bad_alloc when it was refused because no such stack fits any more.
bool startWorkerThread(platform::ThreadProc proc, void* parameter);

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
    std::function<bool(platform::ThreadProc proc, void* parameter)> startWorker = startWorkerThread;
    // Returns once every valid event given has been signalled; false if one was invalid.
    std::function<bool(const platform::EventHandle* events, std::size_t count)> waitForAll =
        platform::waitForAll;
    std::function<void(platform::EventHandle event)> closeEvent = platform::closeEvent;
    // Starts the coordinator thread itself (launchBenchmark), on the launching thread.
    std::function<bool(platform::ThreadProc proc, void* parameter)> startCoordinator =
        static_cast<bool (*)(platform::ThreadProc, void*)>(platform::startThread);
    // The records of the job; the coordinator's largest allocation.
    std::function<std::vector<RangeTask>(std::uint32_t n, const bignum::BigInteger& total,
                                         std::uint32_t threads)>
        partition = partitionRange;
    // What each worker thread runs on its record: it must signal the record's doneEvent once.
    platform::ThreadProc workerProc = RangeThreadProc;
};
