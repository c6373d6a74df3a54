#include "platform/Event.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace platform {

namespace {

// Shared by the handle and by every setEvent in progress: whoever lets go last deletes it.
// That is what lets the waiting thread close the event while the setter is still notifying.
struct EventState {
    std::atomic<std::uint32_t> references{1};
    std::mutex mutex;
    std::condition_variable signalChanged;
    bool signalled = false;
};

EventState* stateOf(EventHandle event) {
    return reinterpret_cast<EventState*>(static_cast<std::uintptr_t>(event));
}

void release(EventState* state) {
    if (state->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete state;
}

void takeSignal(EventState& state) {
    std::unique_lock lock(state.mutex);
    state.signalChanged.wait(lock, [&state] { return state.signalled; });
    state.signalled = false;
}

} // namespace

EventHandle createEvent() {
    try {
        return EventHandle{reinterpret_cast<std::uintptr_t>(new EventState)};
    } catch (const std::exception&) {
        return invalidEventHandle;
    }
}

void setEvent(EventHandle event) {
    if (event == invalidEventHandle)
        return;
    EventState* state = stateOf(event);
    // The handle is still open here (it is closed only after a wait has taken the signal that
    // is about to be given), so taking a reference now is safe.
    state->references.fetch_add(1, std::memory_order_relaxed);
    {
        const std::lock_guard lock(state->mutex);
        state->signalled = true;
    }
    state->signalChanged.notify_one();
    release(state);
}

bool waitForAll(const EventHandle* events, std::size_t count) {
    bool allValid = true;
    // One event after the other: the call returns only when every one has been signalled, so
    // the order of the waits does not matter, and no count limit arises.
    for (std::size_t i = 0; i < count; ++i) {
        if (events[i] == invalidEventHandle)
            allValid = false;
        else
            takeSignal(*stateOf(events[i]));
    }
    return allValid;
}

bool waitForEvent(EventHandle event, std::chrono::milliseconds timeout) {
    if (event == invalidEventHandle)
        return false;
    EventState& state = *stateOf(event);
    std::unique_lock lock(state.mutex);
    if (!state.signalChanged.wait_for(lock, timeout, [&state] { return state.signalled; }))
        return false;
    state.signalled = false;
    return true;
}

void closeEvent(EventHandle event) {
    if (event != invalidEventHandle)
        release(stateOf(event));
}

} // namespace platform
