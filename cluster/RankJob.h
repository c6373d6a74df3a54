#pragma once

#include "cluster/ClusterWorld.h"
#include "cluster/RunBarriers.h"
#include "engine/CoordinatorServices.h"
#include "engine/RangeWorker.h"
#include "platform/Thread.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// What tests replace to make one rank fail, or to see what the workers walk.
struct ClusterHooks {
    // 0, or the errno of the refusal, as CoordinatorServices::startWorker.
    int (*startWorker)(platform::ThreadProc proc, void* parameter) = startWorkerThread;
    platform::ThreadProc workerProc = RangeThreadProc;
    // Called on every rank before it enters barrier `index` (0 before the first run).
    void (*beforeBarrier)(int rank, std::uint32_t index) = nullptr;
    // Called on every rank before it enters the start, where the ranks agree on the job.
    void (*beforeStart)(int rank) = nullptr;
};

// This rank's part of the cluster job while the engine runs it: the coordinator's services for
// its stretch of the global split, with every run behind a barrier of all ranks.
//
// The services are plain function pointers and a process is one rank, so they reach the rank's
// job through the process's own state: one RankJob may exist at a time, for the length of one
// runBenchmarkJob and its finish.
class RankJob {
public:
    RankJob(const ClusterWorld& world, const ClusterHooks& hooks,
            std::chrono::seconds barrierTimeout, std::uint32_t threadsPerRank,
            std::uint32_t warmups, std::uint32_t runs);
    ~RankJob();
    RankJob(const RankJob&) = delete;
    RankJob& operator=(const RankJob&) = delete;

    // partition: this rank's records of the global split, noted in bounds(). startWorker: the
    // coordinator starts a run's workers one after the other in range order, so the first start
    // of each run first passes that run's barrier. workerProc: the hooks' one.
    CoordinatorServices services() const;

    // After the job: the barrier after the last run, then the notices still on their way.
    void finish();

    // When this rank left each barrier passed (platform::steadyMicroseconds), warm-ups' first.
    const std::vector<std::uint64_t>& barrierLeftUs() const noexcept { return barrierLeftUs_; }
    // The first and last index of each of its ranges, decimal, in range order.
    const std::vector<std::string>& bounds() const noexcept { return bounds_; }

private:
    static std::vector<RangeTask> partition(std::uint32_t n, const bignum::BigInteger& total,
                                            std::uint32_t threads, bignum::Cancellation stop);
    static int startWorkerInStep(platform::ThreadProc proc, void* parameter);
    static std::string describeBarrier(std::uint32_t index);
    void passBarrier(std::uint32_t index);

    const ClusterWorld& world_;
    const ClusterHooks& hooks_;
    std::uint32_t threadsPerRank_;
    std::uint32_t warmups_;
    std::uint32_t runs_;
    RunBarriers barriers_;
    std::uint64_t workersStarted_ = 0;
    std::vector<std::uint64_t> barrierLeftUs_;
    std::vector<std::string> bounds_;
};
