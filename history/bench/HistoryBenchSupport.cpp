/*
 * Runs one small real job for its record, then builds a large history from it by saving it once
 * and copying that row. BenchFolder gives the files a place that goes with it.
 */
#include "history/bench/HistoryBenchSupport.h"

#include "engine/Launch.h"
#include "history/History.h"
#include "history/tests/GeneratedHistory.h"
#include "platform/MachineInfo.h"
#include "report/ResultReport.h"

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <variant>

namespace fs = std::filesystem;

ResultRecord recordOfAJob() {
    auto job = std::make_unique<BenchmarkJob>();
    job->n = 10;
    job->threads = 8;
    job->times = 7;
    const std::unique_ptr<BenchmarkJob> done = runBenchmark(std::move(job));
    // 3628800 is 10!, matching n above.
    return makeResultRecord(*done, 8, "3628800", platform::collectMachineInfo());
}

void fillHistory(const std::string& path, const ResultRecord& record, int count) {
    auto history = std::get<history::History>(history::History::open(path, true));
    std::get<std::int64_t>(history.save(record, resultJson(record).dump(), "first"));
    // The first save in a fresh file has id 1, so count = 1000 adds ids 2 to 1000, 999 copies.
    if (!addCopiesOfFirstResult(path, 2, count))
        std::abort();
}

BenchFolder::BenchFolder() {
    // mkdtemp writes the final name over the X's, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "quorvex-history-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
}

BenchFolder::~BenchFolder() {
    fs::remove_all(path_);
}
