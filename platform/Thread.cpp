#include "platform/Thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <limits.h>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace platform {

bool startThread(ThreadProc proc, void* parameter) {
    try {
        std::thread(proc, parameter).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

namespace {

struct ThreadStart {
    ThreadProc proc;
    void* parameter;
};

void* runThreadStart(void* raw) {
    // Take the start record over before running, so that it is released however proc ends.
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    start->proc(start->parameter);
    return nullptr;
}

// std::thread cannot choose a stack size, so this one variant goes through the thread
// attributes directly; it stays in this file.
class DetachedAttributes {
public:
    explicit DetachedAttributes(std::size_t stackSize) {
        initialised_ = pthread_attr_init(&attributes_) == 0;
        if (!initialised_)
            return;
        // PTHREAD_STACK_MIN may be a call to sysconf, of type long.
        const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
        const std::size_t size = stackSize < minimum ? minimum : stackSize;
        valid_ = pthread_attr_setstacksize(&attributes_, size) == 0 &&
                 pthread_attr_setdetachstate(&attributes_, PTHREAD_CREATE_DETACHED) == 0;
    }
    ~DetachedAttributes() {
        if (initialised_)
            pthread_attr_destroy(&attributes_);
    }
    DetachedAttributes(const DetachedAttributes&) = delete;
    DetachedAttributes& operator=(const DetachedAttributes&) = delete;

    bool valid() const noexcept { return valid_; }
    const pthread_attr_t* get() const noexcept { return &attributes_; }

private:
    pthread_attr_t attributes_{};
    bool initialised_ = false;
    bool valid_ = false;
};

} // namespace

bool startThread(ThreadProc proc, void* parameter, std::size_t stackSize) {
    const DetachedAttributes attributes(stackSize);
    if (!attributes.valid())
        return false;
    auto start = std::make_unique<ThreadStart>(ThreadStart{proc, parameter});
    pthread_t thread;
    if (pthread_create(&thread, attributes.get(), runThreadStart, start.get()) != 0)
        return false;
    start.release(); // the new thread owns it now
    return true;
}

bool threadStackFits(std::size_t stackSize) {
    // As the thread library maps a stack: private, anonymous, readable and writable.
    void* const stack = mmap(nullptr, stackSize, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return false;
    munmap(stack, stackSize);
    return true;
}

namespace {

// This process's thread count, from the "Threads:" line of its status file; 0 when unknown.
std::uint64_t threadsOfThisProcess() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "Threads:") {
            std::uint64_t threads = 0;
            return status >> threads ? threads : 0;
        }
    }
    return 0;
}

// The system's maximum number of threads; unlimited when unknown.
std::uint64_t systemThreadMaximum() {
    std::ifstream file("/proc/sys/kernel/threads-max");
    std::uint64_t maximum = 0;
    return file >> maximum ? maximum : std::numeric_limits<std::uint64_t>::max();
}

} // namespace

bool threadLimitMayBind() {
    if (threadsOfThisProcess() + 1 >= systemThreadMaximum())
        return true;
    if (geteuid() == 0)
        return false; // the per-user limit does not bind root
    // The per-user limit counts the threads of every process of the user, which are not known
    // here: any finite limit may be the one.
    rlimit perUser{};
    return getrlimit(RLIMIT_NPROC, &perUser) != 0 || perUser.rlim_cur != RLIM_INFINITY;
}

} // namespace platform
