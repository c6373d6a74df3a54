#include "platform/MessageQueueWindow.h"

#include <exception>

namespace platform {

bool MessageQueueWindow::postMessage(std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam) {
    const std::lock_guard lock(mutex_);
    try {
        queue_.push_back(Message{message, wParam, lParam});
    } catch (const std::exception&) {
        return false;
    }
    // Notified under the lock: the owner cannot take the message, and so cannot destroy the
    // window, before this thread has let go of the mutex, its last use of the window.
    posted_.notify_one();
    return true;
}

Message MessageQueueWindow::waitMessage() {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, [this] { return !queue_.empty(); });
    const Message next = queue_.front();
    queue_.pop_front();
    return next;
}

std::optional<Message> MessageQueueWindow::waitMessage(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_for(lock, timeout, [this] { return !queue_.empty(); }))
        return std::nullopt;
    const Message next = queue_.front();
    queue_.pop_front();
    return next;
}

} // namespace platform
