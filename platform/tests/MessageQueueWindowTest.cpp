/*
 * Checks the message queue behind a window: posting order, posts from several threads at once, and
 * destruction right after the last message is taken. A wait without a time limit returns a
 * message, while one with a limit returns nullopt when the queue stays empty that long.
 */
#include "platform/MessageQueueWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::Message;
using platform::MessageQueueWindow;

namespace {

TEST(MessageQueueWindow, MessagesArriveInPostingOrderAndTheQueueThenRunsDry) {
    MessageQueueWindow window;
    platform::setMainWindow(&window);
    EXPECT_EQ(platform::mainWindow(), &window);

    EXPECT_TRUE(platform::mainWindow()->postMessage(0x8001, 7, 0));
    EXPECT_TRUE(window.postMessage(2, 0, -5));
    EXPECT_EQ(window.waitMessage(), (Message{0x8001, 7, 0}));
    EXPECT_EQ(window.waitMessage(1s), (Message{2, 0, -5}));
    EXPECT_EQ(window.waitMessage(10ms), std::nullopt);

    // The main window is held as a plain pointer to this local object, so it is cleared before the
    // object goes out of scope.
    platform::setMainWindow(nullptr);
    EXPECT_EQ(platform::mainWindow(), nullptr);
}

TEST(MessageQueueWindow, PostsFromManyThreadsEachArriveOnceAndInOrderPerThread) {
    constexpr std::uint32_t producers = 8;
    constexpr std::uint32_t postsEach = 1000;
    MessageQueueWindow window;
    std::vector<std::thread> threads;
    for (std::uint32_t p = 0; p < producers; ++p)
        threads.emplace_back([&window, p] {
            for (std::uint32_t i = 0; i < postsEach; ++i)
                window.postMessage(p, i, 0);
        });

    // Messages of different producers may interleave freely, so order is tracked per producer: the
    // message number names the producer and wParam counts its posts. A lost, doubled or overtaken
    // post breaks the count at once.
    std::vector<std::uintptr_t> nextExpected(producers, 0);
    for (std::uint32_t taken = 0; taken < producers * postsEach; ++taken) {
        const Message m = window.waitMessage();
        ASSERT_LT(m.message, producers);
        ASSERT_EQ(m.wParam, nextExpected[m.message]) << "producer " << m.message;
        ++nextExpected[m.message];
    }
    for (std::thread& thread : threads)
        thread.join();
    // All 8000 messages have been taken and the producers have ended, so one more would be a
    // duplicate.
    EXPECT_EQ(window.waitMessage(0ms), std::nullopt);
}

// The owner may destroy the window as soon as it has the last message, while the poster is
// still returning from postMessage; a sanitizer run shows any later use of the window.
TEST(MessageQueueWindow, DestroyedRightAfterTheLastMessageWhileThePosterReturns) {
    for (int round = 0; round < 1000; ++round) {
        auto window = std::make_unique<MessageQueueWindow>();
        // The capture copies the raw pointer before the thread starts, so the poster never reads
        // the unique_ptr that is reset below.
        std::thread poster([w = window.get()] { w->postMessage(1, 2, 3); });
        ASSERT_EQ(window->waitMessage(), (Message{1, 2, 3}));
        window.reset();
        poster.join();
    }
}

} // namespace
