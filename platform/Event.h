#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform {

// A one-shot, automatically resetting event: setEvent leaves it signalled until one wait takes
// the signal, which puts it back to not signalled. Setting a signalled event changes nothing.
//
// Lifetime: closeEvent may be called as soon as a wait has taken the signal, even while the
// thread that set the event is still inside setEvent; the event's state lives on until that
// call has returned. A handle must not be used once it has been closed.
enum class EventHandle : std::uintptr_t {};
inline constexpr EventHandle invalidEventHandle{~std::uintptr_t{0}};

// A new event, not signalled; invalidEventHandle when it cannot be created.
EventHandle createEvent();

// Signals the event. An invalid handle is ignored.
void setEvent(EventHandle event);

// Blocks, without a time limit and without polling, until each of the count events has been
// signalled, and takes every signal. Any number of events. Invalid handles are passed over;
// the result is false when there was one, true otherwise.
bool waitForAll(const EventHandle* events, std::size_t count);

// Waits up to timeout for the event; true when its signal was taken, false on timeout or for
// an invalid handle.
bool waitForEvent(EventHandle event, std::chrono::milliseconds timeout);

// Gives the handle back. An invalid handle is ignored.
void closeEvent(EventHandle event);

} // namespace platform
