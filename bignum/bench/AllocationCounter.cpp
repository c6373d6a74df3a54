/*
 * Replaces the global allocation operators so that the bytes requested through them are counted in
 * two shared atomics. The new forms go through one function that adds to the live total and raises
 * the peak, the delete forms through one that subtracts. A measurement calls resetPeak, runs its
 * code and then reads the peak; headers are not counted.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>


// Every allocation carries its size in a header in front of it, so that delete can subtract it.

namespace {

// A whole alignment unit keeps the returned pointer as aligned as malloc's; if it is 16, a request
// for 100 bytes takes 116 and counts as 100.
constexpr std::size_t headerSize = alignof(std::max_align_t);

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* allocate(std::size_t size) {
    void* raw = std::malloc(size + headerSize);
    if (raw == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(raw) = size;
    const std::size_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop also ends when another thread has stored a peak
    // at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return static_cast<char*>(raw) + headerSize;
}

void release(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    void* raw = static_cast<char*>(p) - headerSize;
    // The size must be read before free, because the header lies in the freed block.
    live.fetch_sub(*static_cast<std::size_t*>(raw), std::memory_order_relaxed);
    std::free(raw);
}

} // namespace

namespace allocation_counter {

std::size_t liveBytes() {
    return live.load(std::memory_order_relaxed);
}
std::size_t peakBytes() {
    return peak.load(std::memory_order_relaxed);
}
void resetPeak() {
    peak.store(live.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

} // namespace allocation_counter

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
// The size argument is ignored, as the header already holds it.
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
