/*
 * Checks events that carry one signal from a setter to a waiter and reset themselves when a wait
 * takes it. The tests go from one thread to eight setters and then to closing an event while its
 * setter is still returning. A wait of 0 ms serves as a probe for a signal left over, but it also
 * takes the signal it finds, so the order of the probes matters.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::EventHandle;

namespace {

TEST(Event, SetBeforeWaitIsTakenOnceThenResetsItself) {
    const EventHandle event = platform::createEvent();
    ASSERT_NE(event, platform::invalidEventHandle);
    EXPECT_FALSE(platform::waitForEvent(event, 0ms)) << "a new event starts not signalled";

    platform::setEvent(event);
    platform::setEvent(event); // a second set of a signalled event adds no second signal
    EXPECT_TRUE(platform::waitForEvent(event, 0ms));
    EXPECT_FALSE(platform::waitForEvent(event, 0ms)) << "the wait took the only signal";

    // The wait for all must use up the signal just as the single wait does, which the probe after
    // it shows.
    platform::setEvent(event);
    EXPECT_TRUE(platform::waitForAll(&event, 1));
    EXPECT_FALSE(platform::waitForEvent(event, 0ms));
    platform::closeEvent(event);
}

TEST(Event, WaitBeforeSetWakesWhenAnotherThreadSets) {
    const EventHandle event = platform::createEvent();
    std::thread setter([event] {
        // The pause makes it likely that the main thread is already waiting. If the set comes
        // first all the same, the signal is kept and the test still passes.
        std::this_thread::sleep_for(20ms);
        platform::setEvent(event);
    });
    EXPECT_TRUE(platform::waitForAll(&event, 1));
    setter.join();
    platform::closeEvent(event);
}

TEST(Event, WaitForAllTakesThousandsOfEventsSetInRandomOrder) {
    constexpr std::size_t eventCount = 5000;
    constexpr std::size_t setterCount = 8;
    const std::uint32_t seed = 20240611;
    SCOPED_TRACE(testing::Message() << "seed " << seed);

    std::vector<EventHandle> events(eventCount);
    for (EventHandle& event : events) {
        event = platform::createEvent();
        ASSERT_NE(event, platform::invalidEventHandle);
    }
    // The setters work through a shuffled copy while the wait goes through the events in creation
    // order, so signals arrive both before and after the wait reaches their event. The fixed seed
    // repeats the same shuffle.
    std::vector<EventHandle> order = events;
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));

    std::vector<std::thread> setters;
    for (std::size_t s = 0; s < setterCount; ++s)
        setters.emplace_back([&order, s] {
            // Setter s takes the indices s, s + 8, s + 16 and so on, 625 of the 5000 each, so no
            // event is set twice and none is left out.
            for (std::size_t i = s; i < order.size(); i += setterCount)
                platform::setEvent(order[i]);
        });
    EXPECT_TRUE(platform::waitForAll(events.data(), events.size()));
    for (std::thread& setter : setters)
        setter.join();

    for (const EventHandle event : events) {
        EXPECT_FALSE(platform::waitForEvent(event, 0ms)) << "every signal was taken by the wait";
        platform::closeEvent(event);
    }
}

// The coordinator closes a worker's event as soon as its wait returns; the worker may then
// still be inside setEvent. Run under a sanitizer, a use of the freed state shows here.
TEST(Event, CloseRightAfterTheWaitWhileTheSetterIsStillInsideSetEvent) {
    for (int round = 0; round < 2000; ++round) {
        const EventHandle event = platform::createEvent();
        std::thread setter([event] { platform::setEvent(event); });
        ASSERT_TRUE(platform::waitForAll(&event, 1));
        platform::closeEvent(event);
        setter.join();
    }
}

TEST(Event, InvalidHandlesArePassedOverAndMakeWaitForAllReportFalse) {
    platform::setEvent(platform::invalidEventHandle);
    platform::closeEvent(platform::invalidEventHandle);
    EXPECT_FALSE(platform::waitForEvent(platform::invalidEventHandle, 0ms));

    const EventHandle valid = platform::createEvent();
    platform::setEvent(valid);
    // The invalid handle stands first, so the probe below shows that the wait went on past it and
    // did not stop there.
    const EventHandle events[] = {platform::invalidEventHandle, valid};
    EXPECT_FALSE(platform::waitForAll(events, 2));
    EXPECT_FALSE(platform::waitForEvent(valid, 0ms)) << "the valid event's signal was taken";
    platform::closeEvent(valid);
}

} // namespace
