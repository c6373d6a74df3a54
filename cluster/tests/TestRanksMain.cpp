// quorvex-run-mpi with one rank made to fail, or with workers that account for what they walk,
// for the tests:
//   cluster_test_ranks KIND RANK BARRIER <quorvex-run-mpi arguments...>
// KIND: threads (from barrier BARRIER on, rank RANK's worker threads are refused), stall (it
// sleeps a minute before that barrier), killed (it is killed by SIGKILL there), unanswered (as
// threads, but first it stops its launcher with SIGSTOP, so that MPI_Abort gets no answer, and
// leaves a helper that starts the launcher again once the rank has gone), late (it sleeps a
// minute before the start, where the ranks agree on the job), stopped (it stops itself with
// SIGSTOP before MPI starts, as a rank stopped during the launch), visits (every
// rank's workers walk their ranges as usual and count and hash each permutation they hold in
// their range; each rank then writes "visited <rank> <count> <hash>" on standard error).

#include "cluster/ClusterCommand.h"
#include "platform/Clock.h"
#include "platform/Event.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

std::string kind;
int chosenRank = -1;
std::uint32_t chosenBarrier = 0;
bool refusing = false;
int thisRank = -1;

// A refusal as a thread limit gives it.
int refusedStart(platform::ThreadProc proc, void* parameter) {
    return refusing ? EAGAIN : startWorkerThread(proc, parameter);
}

// Stops this rank's launcher (its parent) and refuses the workers, so that the rank's job fails
// while nothing can answer its MPI_Abort. A forked helper waits for the end of the pipe that
// only this rank holds, which comes when the rank has gone, then lets the launcher go on.
void stopLauncherUntilGone() {
    const pid_t launcher = ::getppid();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        std::abort();
    const pid_t helper = ::fork();
    if (helper < 0)
        std::abort();
    if (helper == 0) {
        ::close(pipeEnds[1]);
        char byte = 0;
        while (::read(pipeEnds[0], &byte, 1) != 0 && errno == EINTR) {
        }
        ::kill(launcher, SIGCONT);
        ::_exit(0);
    }
    ::close(pipeEnds[0]);
    ::kill(launcher, SIGSTOP);
    refusing = true;
}

void beforeStart(int rank) {
    if (kind == "late" && rank == chosenRank)
        std::this_thread::sleep_for(std::chrono::minutes(1));
}

void beforeBarrier(int rank, std::uint32_t index) {
    thisRank = rank;
    if (rank != chosenRank || index != chosenBarrier)
        return;
    if (kind == "threads")
        refusing = true;
    else if (kind == "stall")
        std::this_thread::sleep_for(std::chrono::minutes(1));
    else if (kind == "killed")
        std::raise(SIGKILL);
    else if (kind == "unanswered")
        stopLauncherUntilGone();
}

// The sum over the permutations walked of a mixed hash of each: the same for any order of the
// walk, and for any split of it into ranges.
std::atomic<std::uint64_t> visitedCount{0};
std::atomic<std::uint64_t> visitedHash{0};

std::uint64_t mixed(std::uint64_t x) { // splitmix64's finaliser
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::uint32_t countingWorker(void* parameter) {
    auto& task = *static_cast<RangeTask*>(parameter);
    task.startedUs = platform::steadyMicroseconds();
    // An empty range still unranks its first index, which is not in it.
    const bool empty = task.first == task.last;
    std::uint64_t count = 0;
    std::uint64_t hash = 0;
    RangeWorkerState state;
    walkRange(task, state, [&](const bignum::BigInteger&, std::span<const std::uint32_t> p) {
        std::uint64_t key = 0;
        for (const std::uint32_t element : p)
            key = key * 131 + element + 1;
        ++count;
        hash += mixed(key);
    });
    if (!empty) {
        visitedCount += count;
        visitedHash += hash;
    }
    task.finishedUs = platform::steadyMicroseconds();
    platform::setEvent(task.doneEvent);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::cerr << "usage: cluster_test_ranks "
                     "threads|stall|killed|unanswered|late|stopped|visits RANK BARRIER ...\n";
        return 2;
    }
    kind = argv[1];
    chosenRank = std::atoi(argv[2]);
    chosenBarrier = static_cast<std::uint32_t>(std::atoi(argv[3]));
    const std::vector<std::string_view> arguments(argv + 4, argv + argc);
    if (kind == "stopped") {
        const char* rank = std::getenv("OMPI_COMM_WORLD_RANK");
        if (rank != nullptr && std::atoi(rank) == chosenRank)
            std::raise(SIGSTOP);
    }
    ClusterHooks hooks;
    hooks.startWorker = refusedStart;
    hooks.beforeStart = beforeStart;
    hooks.beforeBarrier = beforeBarrier;
    if (kind == "visits")
        hooks.workerProc = countingWorker;
    const int status = runQuorvexRunMpi(arguments, std::cout, std::cerr, false, hooks);
    if (kind == "visits")
        std::fprintf(stderr, "visited %d %llu %llu\n", thisRank,
                     static_cast<unsigned long long>(visitedCount.load()),
                     static_cast<unsigned long long>(visitedHash.load()));
    return status;
}
