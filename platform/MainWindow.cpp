/*
 * Holds one process-wide window pointer, atomic because different threads set and read it.
 */
#include "platform/MainWindow.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<MainWindow*> currentMainWindow{nullptr};
}

void setMainWindow(MainWindow* window) {
    currentMainWindow.store(window);
}

MainWindow* mainWindow() {
    return currentMainWindow.load();
}

} // namespace platform
