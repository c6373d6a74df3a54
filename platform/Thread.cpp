#include "platform/Thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits.h>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace platform {

namespace {

// One thread's start: what it runs, and the stack it runs on, which this file maps and unmaps.
struct ThreadStart {
    ThreadProc proc;
    void* parameter;
    void* mapping;           // the stack's mapping, its guard page at the low end included
    std::size_t mappedBytes;
    pthread_t thread{};      // written by the thread itself as it ends, under the lock below
};

std::size_t pageSize() {
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// A sanitizer's runtime keeps large thread-local data, which the thread library places at the
// top of a stack it is given: room for it beside the stack asked for.
constexpr std::size_t sanitizerRoom = 2 * 1024 * 1024;
#else
constexpr std::size_t sanitizerRoom = 0;
#endif

// Stacks of ended threads kept for the next starts, as the thread library keeps its own: a run
// of thousands of workers then maps few stacks anew. Bounded like the library's cache.
constexpr std::size_t keptStackBytes = 40 * 1024 * 1024;

// Threads are started joinable, so that a stack is unmapped or reused only once its thread has
// left it: each thread, as it ends, joins the one that ended before it and takes back that
// one's stack. At any time one ended thread is left unjoined, until the next one ends or the
// process does.
struct EndedThreads {
    std::mutex mutex;
    std::condition_variable noneRunning;
    std::size_t running = 0; // started, and not yet ended
    ThreadStart* lastEnded = nullptr;
    std::vector<ThreadStart*> keptStacks; // joined; their stacks free for reuse
    std::size_t keptBytes = 0;
};

// Never destroyed: threads still running at the process's exit may end after static
// destructors have run.
EndedThreads& ended() {
    static EndedThreads* const threads = new EndedThreads;
    return *threads;
}

// A stack of mappedBytes with its guard page, a kept one when there is one of that size;
// nullptr when none can be mapped.
void* takeStack(std::size_t mappedBytes) {
    {
        EndedThreads& threads = ended();
        const std::lock_guard lock(threads.mutex);
        std::vector<ThreadStart*>& kept = threads.keptStacks;
        for (std::size_t i = kept.size(); i-- > 0;) {
            ThreadStart* const old = kept[i];
            if (old->mappedBytes != mappedBytes)
                continue;
            void* const mapping = old->mapping;
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
            threads.keptBytes -= mappedBytes;
            delete old;
            return mapping;
        }
    }
    void* const mapping = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    // An overflow then faults on the guard page instead of writing into a neighbour.
    mprotect(mapping, pageSize(), PROT_NONE);
    return mapping;
}

// Takes back the stack of a thread that has been joined: kept for reuse, or unmapped.
void giveBackStack(ThreadStart* start) {
    {
        EndedThreads& threads = ended();
        const std::lock_guard lock(threads.mutex);
        if (threads.keptBytes + start->mappedBytes <= keptStackBytes) {
            try {
                threads.keptStacks.push_back(start);
                threads.keptBytes += start->mappedBytes;
                return;
            } catch (const std::bad_alloc&) {
                // not kept, then
            }
        }
    }
    munmap(start->mapping, start->mappedBytes);
    delete start;
}

// At the process's exit, the one ended thread that nobody joined yet is joined, so that no
// thread is left unjoined (a thread checker reports that as a leak). Threads that are about to
// end, having done their work (a worker that has signalled, a coordinator that has handed its
// job over), are given a moment to do so first.
void joinLastEnded() {
    EndedThreads& threads = ended();
    ThreadStart* last = nullptr;
    {
        std::unique_lock lock(threads.mutex);
        threads.noneRunning.wait_for(lock, std::chrono::milliseconds(100),
                                     [&threads] { return threads.running == 0; });
        last = std::exchange(threads.lastEnded, nullptr);
    }
    if (last != nullptr) {
        pthread_join(last->thread, nullptr);
        giveBackStack(last);
    }
}

void* runThreadStart(void* raw) {
    auto* const start = static_cast<ThreadStart*>(raw);
    start->proc(start->parameter);
    ThreadStart* previous = nullptr;
    {
        EndedThreads& threads = ended();
        const std::lock_guard lock(threads.mutex);
        start->thread = pthread_self();
        previous = std::exchange(threads.lastEnded, start);
        if (--threads.running == 0)
            threads.noneRunning.notify_all();
    }
    if (previous != nullptr) {
        pthread_join(previous->thread, nullptr); // returns once it is off its stack
        giveBackStack(previous);
    }
    return nullptr;
}

// The size of a stack when none is asked for: the thread library's default (from the stack
// limit, usually 8 MiB).
std::size_t defaultStackSize() {
    pthread_attr_t attributes;
    std::size_t size = 8 * 1024 * 1024;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
}

} // namespace

int startThreadFor(ThreadProc proc, void* parameter, std::size_t stackSize) {
    // PTHREAD_STACK_MIN may be a call to sysconf, of type long.
    const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    std::size_t size = stackSize == 0 ? defaultStackSize() : stackSize;
    if (size < minimum)
        size = minimum;
    if (size > SIZE_MAX - sanitizerRoom)
        return ENOMEM; // no address space has room for it
    size += sanitizerRoom;
    const std::size_t page = pageSize();
    if (size > SIZE_MAX - 2 * page)
        return ENOMEM; // no address space has room for it
    size = (size + page - 1) / page * page;
    const std::size_t mappedBytes = size + page;

    static const bool joinAtExit = std::atexit(joinLastEnded) == 0;
    (void)joinAtExit;
    ThreadStart* const start = new (std::nothrow) ThreadStart{proc, parameter, nullptr, 0};
    if (start == nullptr)
        return ENOMEM;
    start->mapping = takeStack(mappedBytes);
    if (start->mapping == nullptr) {
        delete start;
        return ENOMEM;
    }
    start->mappedBytes = mappedBytes;

    {
        EndedThreads& threads = ended();
        const std::lock_guard lock(threads.mutex);
        ++threads.running;
    }
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
        error = pthread_attr_setstack(&attributes, static_cast<char*>(start->mapping) + page, size);
        pthread_t thread;
        if (error == 0)
            error = pthread_create(&thread, &attributes, runThreadStart, start);
        pthread_attr_destroy(&attributes);
    }
    if (error != 0) {
        {
            EndedThreads& threads = ended();
            const std::lock_guard lock(threads.mutex);
            --threads.running;
        }
        munmap(start->mapping, start->mappedBytes);
        delete start;
    }
    return error;
}

bool startThread(ThreadProc proc, void* parameter) {
    return startThreadFor(proc, parameter) == 0;
}

bool startThread(ThreadProc proc, void* parameter, std::size_t stackSize) {
    return startThreadFor(proc, parameter, stackSize) == 0;
}

} // namespace platform
