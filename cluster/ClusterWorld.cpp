/*
 * Starts and ends MPI for this rank and wraps the calls that could otherwise block for good.
 * Start-up runs beside a watchdog thread that ends the process at the timeout, later waits poll a
 * nonblocking request between short sleeps, and an abort has a thread of its own to end the rank
 * if MPI_Abort hangs. These helper threads make no MPI calls, as the requested level,
 * MPI_THREAD_FUNNELED, demands. A ClusterWorld must outlive the other MPI work, because its
 * destructor finalizes MPI.
 */
#include "cluster/ClusterWorld.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

// This rank's number as the launcher tells it, before MPI can: "?" when no launcher says.
std::string launcherRank() {
    for (const char* name : {"OMPI_COMM_WORLD_RANK", "PMIX_RANK", "PMI_RANK"})
        if (const char* value = std::getenv(name))
            return value;
    return "?";
}

// Ends the process when MPI's start-up has not come back within the timeout.
class StartWatch {
public:
    explicit StartWatch(std::chrono::seconds timeout)
        : thread_([this, timeout] {
              std::unique_lock lock(mutex_);
              // MPI_Init_thread can block its caller, so a second thread does the timing. The
              // predicate covers a spurious wake-up and a start that finished before this thread
              // began to wait.
              if (changed_.wait_for(lock, timeout, [this] { return started_; }))
                  return;
              char host[256] = {};
              ::gethostname(host, sizeof host - 1);
              std::fprintf(stderr,
                           "%.*s: rank %s (%s): not every rank started within %lld s "
                           "(--barrier-timeout)\n",
                           static_cast<int>(clusterProgramName.size()), clusterProgramName.data(),
                           launcherRank().c_str(), host, static_cast<long long>(timeout.count()));
              std::fflush(stderr);
              // The main thread may still be inside MPI, so the process leaves without running
              // destructors or exit handlers.
              std::_Exit(1);
          }) {}
    ~StartWatch() {
        {
            // Set under the lock, so that the watcher cannot read the flag as false and then miss
            // the notification; the join below would then last for the rest of the timeout.
            const std::lock_guard lock(mutex_);
            started_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    StartWatch(const StartWatch&) = delete;
    StartWatch& operator=(const StartWatch&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    // Declared last: the thread starts during construction and uses the three members above, which
    // must exist by then.
    std::thread thread_;
};

} // namespace

ClusterWorld::ClusterWorld(std::chrono::seconds startTimeout) {
    const StartWatch watch(startTimeout); // up to the hosts' exchange, which every rank joins
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);

    char name[MPI_MAX_PROCESSOR_NAME] = {};
    int length = 0;
    MPI_Get_processor_name(name, &length);
    // Every rank fills a slot of the same fixed size, so rank 2's name starts at twice
    // MPI_MAX_PROCESSOR_NAME and ends at its first null.
    std::vector<char> all(static_cast<std::size_t>(size_) * MPI_MAX_PROCESSOR_NAME);
    MPI_Allgather(name, MPI_MAX_PROCESSOR_NAME, MPI_CHAR, all.data(), MPI_MAX_PROCESSOR_NAME,
                  MPI_CHAR, MPI_COMM_WORLD);
    for (int r = 0; r < size_; ++r) {
        const char* begin = all.data() + static_cast<std::size_t>(r) * MPI_MAX_PROCESSOR_NAME;
        hosts_.emplace_back(begin, std::find(begin, begin + MPI_MAX_PROCESSOR_NAME, '\0'));
    }
}

ClusterWorld::~ClusterWorld() {
    MPI_Finalize();
}

std::string mpiLibraryVersion() {
    char text[MPI_MAX_LIBRARY_VERSION_STRING] = {};
    int length = 0;
    MPI_Get_library_version(text, &length);
    std::string version(text, static_cast<std::size_t>(std::max(length, 0)));
    version = version.substr(0, version.find('\n'));
    while (!version.empty() && (version.back() == ' ' || version.back() == '\0'))
        version.pop_back();
    return version;
}

std::string mpiStandardVersion() {
    int version = 0;
    int subversion = 0;
    MPI_Get_version(&version, &subversion);
    return std::to_string(version) + "." + std::to_string(subversion);
}

bool waitWithoutSpinning(MPI_Request& request, std::chrono::steady_clock::duration timeout,
                         const std::function<void()>& between) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    for (;;) {
        // The test comes before the timeout check, so a finished request returns true even with a
        // timeout of 0. After a false return the request is still pending and its buffers must
        // stay alive.
        int done = 0;
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done != 0)
            return true;
        if (between)
            between();
        // After 5 ms the thousandth is 5 us and is raised to 20; after 0.5 s it is 500 us; from 1
        // s on the sleep stays at 1 ms.
        const auto waited = steady_clock::now() - start;
        if (waited >= timeout)
            return false;
        // A thousandth of the wait so far: the rank's share of a processor stays near 0.1%, and
        // its lag behind the others' arrival at most that part of its wait.
        std::this_thread::sleep_for(
            std::clamp<steady_clock::duration>(waited / 1000, microseconds(20), milliseconds(1)));
    }
}

void abortJob(const ClusterWorld& world, std::string_view message, int status) {
    std::fprintf(stderr, "%.*s: rank %d (%s): %.*s\n", static_cast<int>(clusterProgramName.size()),
                 clusterProgramName.data(), world.rank(), world.host().c_str(),
                 static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    // MPI_Abort asks the launcher to end the job and can wait for it forever when the launcher
    // cannot be reached (a host cut off the network): then this rank ends itself, so that none
    // walks on alone.
    try {
        // The thread is detached and gets copies of the rank and host, so it needs nothing from
        // world.
        std::thread([rank = world.rank(), host = world.host()] {
            std::this_thread::sleep_for(abortGrace);
            std::fprintf(stderr,
                         "%.*s: rank %d (%s): MPI_Abort did not end this rank within %lld s: "
                         "ending it\n",
                         static_cast<int>(clusterProgramName.size()), clusterProgramName.data(),
                         rank, host.c_str(), static_cast<long long>(abortGrace.count()));
            std::fflush(stderr);
            _exit(1);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: MPI_Abort alone has to do.
    }
    MPI_Abort(MPI_COMM_WORLD, status);
    std::abort(); // MPI_Abort does not return; this only tells the compiler
}

std::vector<std::vector<std::uint8_t>> gatherOnRoot(const std::vector<std::uint8_t>& mine) {
    int rank = 0;
    int size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    if (mine.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("a rank's record is too large to send");
    // Rank 0 must know each length before it can lay out its buffer, so the counts travel first
    // and the bytes second. The gather is nonblocking, so count must stay unchanged until the wait
    // is over.
    int count = static_cast<int>(mine.size());
    std::vector<int> counts(rank == 0 ? static_cast<std::size_t>(size) : 0);
    MPI_Request request = MPI_REQUEST_NULL;
    MPI_Igather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD, &request);
    waitWithoutSpinning(request);

    std::vector<int> offsets(counts.size());
    std::vector<std::uint8_t> all;
    if (rank == 0) {
        long long total = 0;
        for (std::size_t r = 0; r < counts.size(); ++r) {
            // Lengths 10, 0 and 5 give offsets 0, 10 and 10 and a total of 15. The sum is a long
            // long checked after each rank, so an offset beyond int's range is never stored.
            offsets[r] = static_cast<int>(total);
            total += counts[r];
            if (total > std::numeric_limits<int>::max())
                throw std::length_error("the ranks' records are too large to gather");
        }
        all.resize(static_cast<std::size_t>(total));
    }
    MPI_Igatherv(mine.data(), count, MPI_BYTE, all.data(), counts.data(), offsets.data(), MPI_BYTE,
                 0, MPI_COMM_WORLD, &request);
    waitWithoutSpinning(request);

    std::vector<std::vector<std::uint8_t>> records;
    // Ranks other than 0 have no counts and return an empty list; rank 0 returns one record per
    // rank, in rank order, empty ones included.
    for (std::size_t r = 0; r < counts.size(); ++r) {
        const auto begin = all.begin() + offsets[r];
        records.emplace_back(begin, begin + counts[r]);
    }
    return records;
}
