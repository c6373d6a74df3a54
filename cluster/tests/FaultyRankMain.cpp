// quorvex-run-mpi with one rank made to fail, for the tests:
//   faulty-rank KIND RANK BARRIER <quorvex-run-mpi arguments...>
// KIND: threads (that rank's worker threads are refused from then on), stall (it sleeps a
// minute before that barrier), killed (it is killed by SIGKILL before that barrier).

#include "cluster/ClusterCommand.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

std::string kind;
int faultyRank = -1;
std::uint32_t faultyBarrier = 0;
bool refusing = false;

bool refusedStart(platform::ThreadProc proc, void* parameter) {
    return !refusing && startWorkerThread(proc, parameter);
}

void beforeBarrier(int rank, std::uint32_t index) {
    if (rank != faultyRank || index != faultyBarrier)
        return;
    if (kind == "threads")
        refusing = true;
    else if (kind == "stall")
        std::this_thread::sleep_for(std::chrono::minutes(1));
    else if (kind == "killed")
        std::raise(SIGKILL);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::cerr << "usage: faulty-rank threads|stall|killed RANK BARRIER ARGUMENTS...\n";
        return 2;
    }
    kind = argv[1];
    faultyRank = std::atoi(argv[2]);
    faultyBarrier = static_cast<std::uint32_t>(std::atoi(argv[3]));
    const std::vector<std::string_view> arguments(argv + 4, argv + argc);
    ClusterHooks hooks;
    hooks.startWorker = refusedStart;
    hooks.beforeBarrier = beforeBarrier;
    return runQuorvexRunMpi(arguments, std::cout, std::cerr, false, hooks);
}
