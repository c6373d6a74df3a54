/*
 * Holds the ranks together at numbered barriers and, when the limit passes, works out whom to name
 * before aborting. pass sends this rank's notices and waits on a nonblocking barrier; between
 * tests takeNotices fills heard_, which timedOut reads. A rank at barrier index reports index + 1,
 * so 0 means nothing heard yet. finish belongs after the last pass, since it receives up to
 * passed_.
 */
#include "cluster/RunBarriers.h"

#include "platform/Clock.h"

#include <iterator>
#include <thread>

RunBarriers::RunBarriers(const ClusterWorld& world, std::chrono::milliseconds timeout,
                         std::string (*describe)(std::uint32_t index), int tag)
    : world_(world), timeout_(timeout), describe_(describe), tag_(tag),
      heard_(static_cast<std::size_t>(world.size()), 0) {}

void RunBarriers::sendNotices(std::uint32_t index) {
    auto send = [this, index](int to) {
        Notice& notice = sending_.emplace_back(Notice{index + 1, MPI_REQUEST_NULL});
        MPI_Isend(&notice.reached, 1, MPI_UINT32_T, to, tag_, MPI_COMM_WORLD, &notice.request);
    };
    if (world_.rank() != 0) {
        send(0);
        return;
    }
    for (int to = 1; to < world_.size(); ++to)
        send(to);
}

void RunBarriers::takeNotices() {
    for (;;) {
        int waiting = 0;
        MPI_Status status;
        // Probing first keeps the blocking receive below from waiting for a notice that was never
        // sent.
        MPI_Iprobe(MPI_ANY_SOURCE, tag_, MPI_COMM_WORLD, &waiting, &status);
        if (waiting == 0)
            break;
        std::uint32_t reached = 0;
        MPI_Recv(&reached, 1, MPI_UINT32_T, status.MPI_SOURCE, tag_, MPI_COMM_WORLD,
                 MPI_STATUS_IGNORE);
        // MPI keeps one sender's messages with the same tag in order, so the latest taken is the
        // highest.
        heard_[static_cast<std::size_t>(status.MPI_SOURCE)] = reached;
    }
    for (auto notice = sending_.begin(); notice != sending_.end();) {
        int done = 0;
        MPI_Test(&notice->request, &done, MPI_STATUS_IGNORE);
        notice = done != 0 ? sending_.erase(notice) : std::next(notice);
    }
}

std::uint64_t RunBarriers::pass(std::uint32_t index) {
    sendNotices(index);
    MPI_Request barrier = MPI_REQUEST_NULL;
    MPI_Ibarrier(MPI_COMM_WORLD, &barrier);
    // A barrier found complete at the first test takes no notices; they stay for a later pass or
    // finish.
    if (!waitWithoutSpinning(barrier, timeout_, [this] { takeNotices(); }))
        timedOut(index);
    const std::uint64_t left = platform::steadyMicroseconds();
    passed_ = index + 1;
    return left;
}

void RunBarriers::timedOut(std::uint32_t index) {
    // A last look, so that a rank whose notice has just come in is not named as missing.
    takeNotices();
    const std::string where = " did not reach the barrier before " + describe_(index) + " within " +
                              std::to_string(timeout_.count() / 1000) + " s (--barrier-timeout)";
    if (world_.rank() == 0) {
        std::string missing;
        for (int r = 1; r < world_.size(); ++r) {
            // At barrier 2 a rank that arrived has reported 3; one still at 2 got no further than
            // barrier 1.
            if (heard_[static_cast<std::size_t>(r)] > index)
                continue;
            missing += (missing.empty() ? "" : ", ") + std::string("rank ") + std::to_string(r) +
                       " (" + world_.hosts()[static_cast<std::size_t>(r)] + ")";
        }
        abortJob(world_, (missing.empty() ? std::string("a rank") : missing) + where, 1);
    }
    if (heard_[0] <= index)
        abortJob(world_, "rank 0 (" + world_.hosts()[0] + ")" + where, 1);
    // Rank 0 is there and names who is missing; should it not, it is lost to this rank, which
    // says so and ends the job.
    std::this_thread::sleep_for(namingGrace);
    abortJob(world_,
             "the barrier before " + describe_(index) + " was not complete within " +
                 std::to_string(timeout_.count() / 1000) + " s (--barrier-timeout), and rank 0 (" +
                 world_.hosts()[0] + ") did not end the job: lost rank 0",
             1);
}

void RunBarriers::finish() {
    // Every rank has passed the last barrier, so every notice has been sent: wait for them.
    auto expected = [this](int r) { return world_.rank() == 0 ? r != 0 : r == 0; };
    for (int r = 0; r < world_.size(); ++r) {
        // Notices taken earlier do not come again: with passed_ at 3 and 1 heard, exactly two more
        // are received.
        while (expected(r) && heard_[static_cast<std::size_t>(r)] < passed_) {
            std::uint32_t reached = 0;
            MPI_Recv(&reached, 1, MPI_UINT32_T, r, tag_, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            heard_[static_cast<std::size_t>(r)] = reached;
        }
    }
    // The send buffers live in the list, so it is cleared only once every send has completed.
    for (Notice& notice : sending_)
        MPI_Wait(&notice.request, MPI_STATUS_IGNORE);
    sending_.clear();
}
