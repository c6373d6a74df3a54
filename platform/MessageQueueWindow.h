#pragma once

#include "platform/MainWindow.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace platform {

// One posted message, as the window's thread receives it.
struct Message {
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;

    friend bool operator==(const Message&, const Message&) = default;
};

// A main window without a screen: posts from any thread go into a queue, and the owning thread
// takes them out in order of posting.
//
// Lifetime: the window may be destroyed as soon as the owner has taken the last message that
// will ever be posted, even while the posting thread is still returning from postMessage.
class MessageQueueWindow final : public MainWindow {
public:
    bool postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // Blocks until a message is queued, then takes it.
    Message waitMessage();

    // Takes the next message, waiting up to timeout for one; nullopt when none came.
    std::optional<Message> waitMessage(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Message> queue_;
};

} // namespace platform
