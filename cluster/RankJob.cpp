/*
 * Supplies the engine's callbacks for one rank's stretch of the global split. The static callbacks
 * find their job through activeJob, which the constructor sets and the destructor clears.
 * partition notes the bounds of the ranges it hands out, and startWorkerInStep counts worker
 * starts to tell when a new run, and so a barrier, is due. finish passes one last barrier and then
 * settles the notices.
 */
#include "cluster/RankJob.h"

#include "bignum/DecimalText.h"
#include "cluster/GlobalSplit.h"

#include <cassert>

namespace {

RankJob* activeJob = nullptr;

} // namespace

RankJob::RankJob(const ClusterWorld& world, const ClusterHooks& hooks,
                 std::chrono::seconds barrierTimeout, std::uint32_t threadsPerRank,
                 std::uint32_t warmups, std::uint32_t runs)
    : world_(world), hooks_(hooks), threadsPerRank_(threadsPerRank), warmups_(warmups), runs_(runs),
      barriers_(world, barrierTimeout, describeBarrier) {
    assert(activeJob == nullptr);
    activeJob = this;
}

RankJob::~RankJob() {
    activeJob = nullptr;
}

CoordinatorServices RankJob::services() const {
    CoordinatorServices services;
    services.partition = partition;
    services.startWorker = startWorkerInStep;
    services.workerProc = hooks_.workerProc;
    return services;
}

void RankJob::finish() {
    // Barriers count from 0, one before each run, so the closing one has the next index: 6 after 1
    // warm-up and 5 runs.
    passBarrier(warmups_ + runs_);
    barriers_.finish();
}

std::vector<RangeTask> RankJob::partition(std::uint32_t n, const bignum::BigInteger& total,
                                          std::uint32_t threads, bignum::Cancellation stop) {
    RankJob& job = *activeJob;
    if (stop.requested()) // this rank's few records are quick; the stop ends the job here
        return {};
    std::vector<RangeTask> tasks =
        rankPartition(n, total, static_cast<std::uint32_t>(job.world_.size()), threads,
                      static_cast<std::uint32_t>(job.world_.rank()));
    for (const RangeTask& task : tasks) {
        job.bounds_.push_back(bignum::toDecimalString(task.first));
        job.bounds_.push_back(bignum::toDecimalString(task.last));
    }
    return tasks;
}

int RankJob::startWorkerInStep(platform::ThreadProc proc, void* parameter) {
    RankJob& job = *activeJob;
    // With 2 threads per rank, starts 0, 2 and 4 pass barriers 0, 1 and 2. A start that is refused
    // counts too.
    if (job.workersStarted_ % job.threadsPerRank_ == 0)
        job.passBarrier(static_cast<std::uint32_t>(job.workersStarted_ / job.threadsPerRank_));
    ++job.workersStarted_;
    return job.hooks_.startWorker(proc, parameter);
}

std::string RankJob::describeBarrier(std::uint32_t index) {
    const RankJob& job = *activeJob;
    if (index < job.warmups_)
        return "warm-up " + std::to_string(index + 1);
    // The index is at least warmups_ here, so the unsigned subtraction cannot wrap.
    if (index - job.warmups_ < job.runs_)
        return "run " + std::to_string(index - job.warmups_ + 1);
    return "the end of the job";
}

void RankJob::passBarrier(std::uint32_t index) {
    if (hooks_.beforeBarrier != nullptr)
        hooks_.beforeBarrier(world_.rank(), index);
    barrierLeftUs_.push_back(barriers_.pass(index));
}
