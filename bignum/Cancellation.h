#pragma once

#include <atomic>

namespace bignum {

// What a long computation reads between its large sub-products to learn whether it is to be
// abandoned: up to two flags (a caller's cancel and a job's stop request, say) and, optionally,
// a poll of the caller's own, called at every reading (so that a test can place a request in a
// given phase by counting the readings, rather than by the clock). A plain value, passed down
// by copy; the default one never asks to stop. The flags and the poll's context must outlive
// the computation.
class Cancellation {
public:
    using Poll = bool (*)(void* context); // true: stop

    constexpr Cancellation() noexcept = default;
    // Implicit: a flag, or its address (null: none), is a cancellation.
    constexpr Cancellation(const std::atomic<bool>* flag) noexcept : first_(flag) {}
    constexpr Cancellation(const std::atomic<bool>& flag) noexcept : first_(&flag) {}
    constexpr Cancellation(const std::atomic<bool>* first, const std::atomic<bool>* second) noexcept
        : first_(first), second_(second) {}
    constexpr Cancellation(const std::atomic<bool>* flag, Poll poll, void* context) noexcept
        : first_(flag), poll_(poll), context_(context) {}

    bool requested() const {
        return isSet(first_) || isSet(second_) || (poll_ != nullptr && poll_(context_));
    }

private:
    static bool isSet(const std::atomic<bool>* flag) noexcept {
        return flag != nullptr && flag->load(std::memory_order_relaxed);
    }

    const std::atomic<bool>* first_ = nullptr;
    const std::atomic<bool>* second_ = nullptr;
    Poll poll_ = nullptr;
    void* context_ = nullptr;
};

} // namespace bignum
