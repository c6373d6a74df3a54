#include "history/bench/HistoryBenchSupport.h"

#include "report/ResultReport.h"
#include "engine/Launch.h"
#include "engine/RunStatistics.h"
#include "history/History.h"
#include "history/tests/GeneratedHistory.h"
#include "platform/MachineInfo.h"


#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <variant>

namespace fs = std::filesystem;

std::string resultOfAJob() {
    auto job = std::make_unique<BenchmarkJob>();
    job->n = 10;
    job->threads = 8;
    job->times = 7;
    const std::unique_ptr<BenchmarkJob> done = runBenchmark(std::move(job));
    const RunStatistics statistics = computeRunStatistics(*done);
    return resultJson({*done, 8, statistics, platform::collectMachineInfo()}).dump();
}

void fillHistory(const std::string& path, const std::string& json, int count) {
    auto history = std::get<history::History>(history::History::open(path, true));
    std::get<std::int64_t>(history.save(json, "first"));
    if (!addCopiesOfFirstResult(path, 2, count))
        std::abort();
}

BenchFolder::BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "quorvex-history-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
}

BenchFolder::~BenchFolder() {
    fs::remove_all(path_);
}
