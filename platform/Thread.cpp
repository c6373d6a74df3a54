#include "platform/Thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdlib>
#include <limits.h>
#include <mutex>
#include <new>
#include <utility>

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

// Threads are started joinable, so that a stack is unmapped or reused only once its thread has
// left it, which a join tells. A thread that has done its work puts itself on the list of ended
// threads; the next start joins the oldest of them, when it has ended, and runs on its stack.
// The list is bounded like the thread library's own cache of stacks: past that, an ending thread
// joins and unmaps the oldest itself.
constexpr std::size_t endedStackBytes = 40 * 1024 * 1024;

struct EndedThreads {
    std::mutex mutex;
    std::condition_variable noneRunning;
    std::size_t running = 0;          // started, and not yet on the list
    std::deque<ThreadStart*> list;    // oldest first; not joined yet
    std::size_t listBytes = 0;
};

// Never destroyed: threads still running at the process's exit may end after static
// destructors have run.
EndedThreads& ended() {
    static EndedThreads* const threads = new EndedThreads;
    return *threads;
}

// The oldest ended thread, taken off the list; nullptr when there is none. Under the lock.
ThreadStart* takeOldest(EndedThreads& threads) {
    if (threads.list.empty())
        return nullptr;
    ThreadStart* const oldest = threads.list.front();
    threads.list.pop_front();
    threads.listBytes -= oldest->mappedBytes;
    return oldest;
}

void release(ThreadStart* start) {
    munmap(start->mapping, start->mappedBytes);
    delete start;
}

// A stack of mappedBytes with its guard page: an ended thread's when there is one, else a new
// mapping; nullptr when none can be mapped.
void* takeStack(std::size_t mappedBytes) {
    EndedThreads& threads = ended();
    ThreadStart* oldest = nullptr;
    {
        const std::lock_guard lock(threads.mutex);
        // One that has not quite left its stack stays for a later start: a start never waits.
        if (!threads.list.empty() && pthread_tryjoin_np(threads.list.front()->thread, nullptr) == 0)
            oldest = takeOldest(threads);
    }
    if (oldest != nullptr) {
        if (oldest->mappedBytes == mappedBytes) {
            void* const mapping = oldest->mapping;
            delete oldest;
            return mapping;
        }
        release(oldest);
    }
    void* const mapping = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    // An overflow then faults on the guard page instead of writing into a neighbour.
    mprotect(mapping, pageSize(), PROT_NONE);
    return mapping;
}

// At the process's exit, the ended threads that nobody joined yet are joined, so that no
// thread is left unjoined (a thread checker reports that as a leak). Threads that are about to
// end, having done their work (a worker that has signalled, a coordinator that has handed its
// job over), are given a moment to do so first.
void joinEnded() {
    EndedThreads& threads = ended();
    std::unique_lock lock(threads.mutex);
    threads.noneRunning.wait_for(lock, std::chrono::milliseconds(100),
                                 [&threads] { return threads.running == 0; });
    while (ThreadStart* const oldest = takeOldest(threads)) {
        lock.unlock();
        pthread_join(oldest->thread, nullptr);
        release(oldest);
        lock.lock();
    }
}

void* runThreadStart(void* raw) {
    auto* const start = static_cast<ThreadStart*>(raw);
    start->proc(start->parameter);
    ThreadStart* beyondBound = nullptr;
    {
        EndedThreads& threads = ended();
        const std::lock_guard lock(threads.mutex);
        start->thread = pthread_self();
        beyondBound = threads.listBytes + start->mappedBytes > endedStackBytes
                          ? takeOldest(threads)
                          : nullptr;
        try {
            threads.list.push_back(start);
            threads.listBytes += start->mappedBytes;
        } catch (const std::bad_alloc&) {
            // Not listed: its stack stays mapped, unused, for the life of the process.
        }
        if (--threads.running == 0)
            threads.noneRunning.notify_all();
    }
    if (beyondBound != nullptr) {
        pthread_join(beyondBound->thread, nullptr);
        release(beyondBound);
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

    static const bool joinAtExit = std::atexit(joinEnded) == 0;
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
