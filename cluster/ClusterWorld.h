#pragma once

#include <mpi.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The MPI side of a cluster job: the world of ranks, and the ways of waiting for the others that
// leave the processor to the workers. Every MPI call of the program is made on its main thread
// (the workers never call MPI), so the library is asked for MPI_THREAD_FUNNELED.

inline constexpr std::string_view clusterProgramName = "quorvex-run-mpi";

// MPI from construction to destruction: one per process. MPI's start-up waits for every rank,
// and a rank that never gets there (stopped, hung) would keep the others in it for ever: past
// startTimeout this rank ends itself, saying so, and the launcher then ends the job.
class ClusterWorld {
public:
    explicit ClusterWorld(std::chrono::seconds startTimeout = std::chrono::seconds(600));
    ~ClusterWorld();
    ClusterWorld(const ClusterWorld&) = delete;
    ClusterWorld& operator=(const ClusterWorld&) = delete;

    int rank() const noexcept { return rank_; }
    int size() const noexcept { return size_; }
    // This rank's processor name (its host), and every rank's, in rank order.
    const std::string& host() const noexcept { return hosts_[static_cast<std::size_t>(rank_)]; }
    const std::vector<std::string>& hosts() const noexcept { return hosts_; }

private:
    int rank_ = 0;
    int size_ = 1;
    std::vector<std::string> hosts_;
};

// The MPI library's own description, first line ("Open MPI v4.1.4, ..."), and the version of the
// standard it implements ("3.1").
std::string mpiLibraryVersion();
std::string mpiStandardVersion();

// Waits for request to complete without spinning: tests it, sleeping between the tests, longer
// the longer the wait (at most 1 ms, never more than a thousandth of the time waited), so that
// a waiting rank takes next to no processor time and still leaves soon after the others arrive.
// between, when given, is called after each test that found the request pending. Returns false
// when timeout passed first; the request is then still pending.
bool waitWithoutSpinning(
    MPI_Request& request,
    std::chrono::steady_clock::duration timeout = std::chrono::steady_clock::duration::max(),
    const std::function<void()>& between = {});

// Ends the whole job from this rank: writes "quorvex-run-mpi: rank R (host): message" on standard
// error and calls MPI_Abort, which takes every rank down with the given status. Should MPI_Abort
// not have ended this rank abortGrace later, the rank says so and exits with status 1.
[[noreturn]] void abortJob(const ClusterWorld& world, std::string_view message, int status);
inline constexpr std::chrono::seconds abortGrace{10};

// What every rank sent, gathered on rank 0 in rank order (empty elsewhere), waited for without
// spinning.
std::vector<std::vector<std::uint8_t>> gatherOnRoot(const std::vector<std::uint8_t>& mine);
