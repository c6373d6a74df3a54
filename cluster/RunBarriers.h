#pragma once

#include "cluster/ClusterWorld.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

// The barriers that keep the ranks' runs in lock step: one before every run (warm-ups included)
// and one after the last, each waited for without spinning and within a time limit.
//
// A barrier alone cannot say who is missing, so each rank also tells rank 0 that it has arrived,
// and rank 0 tells every rank. When the limit passes, rank 0 names the ranks it has not heard
// from and ends the job; another rank ends it naming rank 0 when rank 0 has not arrived, and
// otherwise leaves the naming to rank 0 for a short grace before it ends the job itself.
class RunBarriers {
public:
    // describe(i) names barrier i in messages ("the start of run 3"). Sets of barriers alive at
    // once, or one after the other, have tags of their own for their notices.
    RunBarriers(const ClusterWorld& world, std::chrono::milliseconds timeout,
                std::string (*describe)(std::uint32_t index), int tag = 7101);

    // Passes barrier `index` (0, 1, 2, ... in turn) and returns the moment it left
    // (platform::steadyMicroseconds). Does not return when the limit passed: the job is aborted.
    std::uint64_t pass(std::uint32_t index);

    // After the last barrier: takes the notices still on their way, so that nothing is left
    // pending at the end.
    void finish();

private:
    void sendNotices(std::uint32_t index);
    void takeNotices();
    [[noreturn]] void timedOut(std::uint32_t index);

    const ClusterWorld& world_;
    std::chrono::milliseconds timeout_;
    std::string (*describe_)(std::uint32_t index);
    int tag_;
    // Barriers reached, as far as this rank has heard: rank 0 hears of every rank, the others
    // only of rank 0.
    std::vector<std::uint32_t> heard_;
    std::uint32_t passed_ = 0;
    struct Notice {
        std::uint32_t reached; // the send buffer, kept here until the send completes
        MPI_Request request;
    };
    std::list<Notice> sending_; // stable addresses for the pending sends' buffers
};

// How long a rank other than 0 waits past the limit for rank 0 to name the missing ranks.
inline constexpr std::chrono::seconds namingGrace{5};
