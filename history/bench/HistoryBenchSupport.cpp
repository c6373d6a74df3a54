#include "history/bench/HistoryBenchSupport.h"

#include "app/report/ResultReport.h"
#include "engine/Launch.h"
#include "engine/RunStatistics.h"
#include "history/History.h"
#include "platform/MachineInfo.h"

#include <sqlite3.h>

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

void fillHistory(const std::string& path, const std::string& json, int count,
                 bool distinctMedians) {
    auto history = std::get<history::History>(history::History::open(path, true));
    std::get<std::int64_t>(history.save(json, "first"));
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string copies =
        "BEGIN; WITH RECURSIVE c(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM c WHERE x < " +
        std::to_string(count) +
        ") INSERT INTO results SELECT x, saved_at, 'copy ' || x, n, threads, runs, warmups, " +
        (distinctMedians ? "median_us + x" : "median_us") +
        ", permutations_per_second, program_version, walk, cpu_model, "
        "usable_processors, memory_bytes, kernel, machine_key FROM results, c WHERE id = 1;"
        "INSERT INTO result_json SELECT r.id, j.json FROM results r, result_json j WHERE "
        "j.id = 1 AND r.id > 1; COMMIT";
    if (sqlite3_exec(db, copies.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_close(db);
}

BenchFolder::BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "quorvex-history-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
}

BenchFolder::~BenchFolder() {
    fs::remove_all(path_);
}
