#pragma once

#include <cstdint>

namespace platform {

// The application's main window as far as background threads need it: a queue of messages
// that its own thread handles in order.
class MainWindow {
public:
    virtual ~MainWindow() = default;

    // Queues the message for the window's thread and returns at once; may be called from any
    // thread. False when the message was not queued.
    virtual bool postMessage(std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) = 0;
};

// The window that background threads report to; nullptr until one is set. Both may be called
// from any thread; the window must outlive every thread that may still post to it.
void setMainWindow(MainWindow* window);
MainWindow* mainWindow();

} // namespace platform
