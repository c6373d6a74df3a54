#include "runner/Progress.h"

#include "app/core/CountText.h"
#include "bignum/BigInteger.h"
#include "engine/Factorial.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

// N! and its text on a thread of its own. Destroying it abandons the factorial and joins.
class CountComputation {
public:
    explicit CountComputation(std::uint32_t n) : n_(n) {
        try {
            thread_ = std::thread(&CountComputation::compute, this);
        } catch (const std::exception&) {
            compute(); // no thread to be had: compute right here, without progress
        }
    }
    ~CountComputation() {
        cancel_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    CountComputation(const CountComputation&) = delete;
    CountComputation& operator=(const CountComputation&) = delete;

    void wait() {
        std::unique_lock lock(mutex_);
        finishedChanged_.wait(lock, [this] { return finished_; });
    }

    // True once the computation has finished; waits up to timeout for that.
    bool waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return finishedChanged_.wait_for(lock, timeout, [this] { return finished_; });
    }

    std::optional<std::string> take() {
        if (thread_.joinable())
            thread_.join();
        return std::move(text_);
    }

private:
    void compute() {
        std::optional<std::string> text;
        try {
            bignum::BigInteger total;
            if (factorial(total, n_, cancel_))
                text = decimalText(total);
        } catch (const std::bad_alloc&) {
            // reported as no text
        }
        const std::lock_guard lock(mutex_);
        text_ = std::move(text);
        finished_ = true;
        finishedChanged_.notify_all();
    }

    const std::uint32_t n_;
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::condition_variable finishedChanged_;
    bool finished_ = false;
    std::optional<std::string> text_;
    std::thread thread_;
};

} // namespace

std::optional<std::string> computePermutationCount(std::uint32_t n, std::ostream& err,
                                                   bool showProgress) {
    CountComputation computation(n);
    if (!showProgress) {
        computation.wait();
        return computation.take();
    }
    // Quick counts stay silent; from 0.3 s on the line shows the whole seconds so far.
    const auto start = std::chrono::steady_clock::now();
    long shownSeconds = -1;
    while (!computation.waitFor(100ms)) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const long seconds =
            static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
        if (elapsed >= 300ms && seconds != shownSeconds) {
            err << "\rComputing N!\u2026 " << seconds << " s" << std::flush;
            shownSeconds = seconds;
        }
    }
    if (shownSeconds >= 0)
        err << "\r\033[K" << std::flush; // erase the line for what follows
    return computation.take();
}

void RunProgressLine::start(std::uint32_t runs) {
    err_ << "\rRuns finished: 0 of " << runs << std::flush;
}

void RunProgressLine::runFinished(std::uint32_t runsDone, std::uint32_t runs) {
    err_ << "\rRuns finished: " << runsDone << " of " << runs << std::flush;
}

void RunProgressLine::finish() {
    err_ << '\n';
}
