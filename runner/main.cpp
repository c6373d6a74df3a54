#include "platform/Memory.h"
#include "runner/RunnerCommand.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// The first Ctrl+C or SIGTERM asks the work to stop and the program to end cleanly; a second
// one ends it at once, as without the handler.
extern "C" void askToStop(int signalNumber) {
    if (stopSignal.exchange(signalNumber) != 0) {
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    platform::limitMallocArenas(); // before any thread starts
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    struct sigaction action {};
    action.sa_handler = askToStop;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGINT, SIGTERM})
        sigaction(signalNumber, &action, nullptr);
    // Progress is for a person watching; a script or a log gets only the result.
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    const int status = runQuorvexRun(arguments, std::cout, std::cerr, showProgress, &stopSignal);
    if (const int signalNumber = stopSignal.load(); signalNumber != 0) {
        // Ended by the signal, as the caller expects of a stopped program, once all is said.
        std::cout.flush();
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
    }
    return status;
}
