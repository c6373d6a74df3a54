#pragma once

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/MainWindow.h"
#include "platform/Thread.h"

#include <cstddef>
#include <cstdint>

// Each worker's call tree is shallow (the unranking and the walk), so a small stack is plenty,
// and thousands of workers per run do not reserve gigabytes of address space.
inline constexpr std::size_t workerStackSize = 256 * 1024;

// Starts a worker thread with a stack of workerStackSize bytes.
bool startWorkerThread(platform::ThreadProc proc, void* parameter);

// The platform services that the coordinator calls, as one table so that tests can replace a
// service (for instance to refuse an event or a thread). A default-constructed table is the
// real platform.
struct CoordinatorServices {
    std::uint32_t (*beginTimerPeriod)(std::uint32_t ms) = platform::beginTimerPeriod;
    void (*endTimerPeriod)(std::uint32_t ms) = platform::endTimerPeriod;
    std::uint32_t (*millisecondClock)() = platform::millisecondClock;
    platform::EventHandle (*createEvent)() = platform::createEvent;
    bool (*startWorker)(platform::ThreadProc proc, void* parameter) = startWorkerThread;
    // Returns once every valid event given has been signalled; false if one was invalid.
    bool (*waitForAll)(const platform::EventHandle* events,
                       std::size_t count) = platform::waitForAll;
    void (*closeEvent)(platform::EventHandle event) = platform::closeEvent;
    platform::MainWindow* (*mainWindow)() = platform::mainWindow;
};
