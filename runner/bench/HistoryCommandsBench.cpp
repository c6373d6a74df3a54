// What the history costs beside the work it keeps: a save after a job against writing the same
// JSON to a file and syncing it (the least that keeping a result on disk costs), and --history
// on 10,000 saved results against reading the same listing from a file of JSON lines and
// parsing it (a user's folder of result files, at its cheapest). Both sides run in each
// iteration, each in turn the first; the counters give the medians and extremes. Run the
// Release build, pinned:
//   taskset -c 3 build/dev/runner/bench/runner_HistoryCommandsBench

#include "bignum/bench/Spread.h"
#include "history/bench/HistoryBenchSupport.h"

#include "history/History.h"
#include "report/ResultReport.h"
#include "runner/RunnerCommand.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void writeAndSync(const std::string& path, const std::string& text) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (::write(file, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::abort();
    ::fsync(file);
    ::close(file);
}

void BM_SaveBesideSyncedFile(benchmark::State& state) {
    BenchFolder folder;
    const ResultRecord record = recordOfAJob();
    const std::string json = resultJson(record).dump();
    const std::string path = folder / "history.sqlite";
    reportSideBySide(
        state, "save_ms",
        [&] {
            // As the runner does after a job: open the history, save, close.
            return millisecondsOf([&] {
                auto history = std::get<history::History>(history::History::open(path, true));
                benchmark::DoNotOptimize(history.save(record, json, "bench"));
            });
        },
        "file_ms",
        [&] { return millisecondsOf([&] { writeAndSync(folder / "result.json", json); }); });
}
BENCHMARK(BM_SaveBesideSyncedFile)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_History10000BesideJsonLines(benchmark::State& state) {
    BenchFolder folder;
    const std::string path = folder / "history.sqlite";
    fillHistory(path, recordOfAJob(), 10'000);
    ::setenv("QUORVEX_HISTORY", path.c_str(), 1);
    // The reference's file: the listing's objects, one a line.
    const std::vector<std::string_view> asJson = {"--history", "--json"};
    std::ostringstream listing, ignored;
    runQuorvexRun(asJson, listing, ignored, false);
    {
        std::ofstream lines(folder / "listing.jsonl");
        for (const auto& object : nlohmann::json::parse(listing.str()))
            lines << object.dump() << '\n';
    }

    const std::vector<std::string_view> list = {"--history"};
    reportSideBySide(
        state, "history_ms",
        [&] {
            return millisecondsOf([&] {
                std::ostringstream out, err;
                if (runQuorvexRun(list, out, err, false) != 0)
                    std::abort();
                benchmark::DoNotOptimize(out.str().size());
            });
        },
        "jsonl_ms",
        [&] {
            return millisecondsOf([&] {
                std::ifstream in(folder / "listing.jsonl");
                std::size_t read = 0;
                for (std::string line; std::getline(in, line);)
                    read += nlohmann::json::parse(line).size();
                benchmark::DoNotOptimize(read);
            });
        });
    ::unsetenv("QUORVEX_HISTORY");
}
BENCHMARK(BM_History10000BesideJsonLines)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
