#include "runner/RunnerCommand.h"
#include "runner/tests/RunInProcess.h"

#include "engine/JobMonitor.h"
#include "engine/Launch.h"
#include "engine/RunStatistics.h"
#include "engine/tests/TimingChecks.h"
#include "platform/Clock.h"
#include "platform/tests/OwnFullDevice.h"
#include "platform/tests/TestPaths.h"
#include "report/tests/SchemaCheck.h"
#include "runner/Progress.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

// A final newline adds no empty last line, so "a\nb\n" gives two lines and the row counts below
// can be exact. Empty lines in the middle are kept.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Binary mode keeps the bytes as they are, which the PNG check relies on. A file that cannot be
// opened reads as an empty string, so the caller's comparison fails instead of this throwing.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own for each test's files, removed with it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp replaces the X's in the buffer it is given, so the pattern must be a modifiable
        // string and holds the real name afterwards. On failure path_ stays empty and the
        // destructor removes nothing.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorvex-run-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TemporaryFolder() {
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }
    // A copy would remove the same folder a second time, and while the other object still used it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A real job with warm-ups, as JSON: the documented schema, the exact counts, and stamps that add
// up (runs within the total, each worker within its run).
TEST(RunnerReports, JsonOfARealJobFitsItsSchemaAndAddsUp) {
    const Outcome outcome = run({"-n", "6", "-r", "3", "-t", "2", "--warmup", "2", "--json"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const json report = json::parse(outcome.out);
    SchemaCheck schemas(testPath("report-schemas"));
    EXPECT_EQ(schemas.problems(report, "result.schema.json"), std::vector<std::string>{});

    const auto inOrder = nlohmann::ordered_json::parse(outcome.out);
    std::vector<std::string> keys;
    for (const auto& [key, value] : inOrder.items())
        keys.push_back(key);
    keys.resize(6);
    EXPECT_EQ(keys, (std::vector<std::string>{"n", "threads", "times", "processors", "durationMs",
                                              "permutations"}));
    EXPECT_EQ(report["permutations"], "720");
    EXPECT_EQ(report["stats"]["permutationsMeasured"], "2160");
    EXPECT_EQ(report["warmups"], 2);
    ASSERT_EQ(report["runs"].size(), 3u); // the warm-ups are not among the runs
    ASSERT_EQ(report["workers"].size(), 3u);

    std::uint64_t runsUs = 0;
    for (std::size_t r = 0; r < 3; ++r) {
        const std::uint64_t runUs = report["runs"][r]["timeUs"];
        runsUs += runUs;
        ASSERT_EQ(report["workers"][r].size(), 2u);
        for (const json& worker : report["workers"][r]) {
            EXPECT_EQ(worker["permutations"], "360");
            EXPECT_LE(worker["startOffsetUs"].get<std::uint64_t>() +
                          worker["timeUs"].get<std::uint64_t>(),
                      runUs);
        }
    }
    // durationMs is truncated to whole milliseconds.
    EXPECT_LE(runsUs, report["durationMs"].get<std::uint64_t>() * 1000 + 1000);
}

// The same checks on the job itself, as the engine hands it to the runner.
TEST(RunnerReports, TimingsOfARealJobWithWarmupsAddUp) {
    auto job = std::make_unique<BenchmarkJob>();
    job->n = 6;
    job->times = 3;
    job->threads = 2;
    job->warmups = 4;
    // Ownership of the job goes into runBenchmark and comes back with the result, so only done may
    // be used from here on.
    const std::unique_ptr<BenchmarkJob> done = runBenchmark(std::move(job));
    ASSERT_NE(done, nullptr);
    ASSERT_EQ(done->failure, JobFailure::none);
    // The four warm-ups leave no timings: three entries, not seven.
    EXPECT_EQ(done->runTimings.size(), 3u);
    EXPECT_EQ(checkTimingSums(*done), std::nullopt);
}

TEST(RunnerReports, DetailsFollowTheResultsText) {
    const Outcome outcome = run({"-n", "6", "-r", "3", "-t", "2", "--details"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with("N: 6,\nNumber of Threads: 2,\nNumber of Times: 3,\n"));
    EXPECT_NE(outcome.out.find("\nTotal Permutations: 720\nSummary: median "), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find(" permutations/s\n\nRuns (3 measured, after 0 warm-ups "
                               "that are not timed):\n  run  time (ms)  permutations/s  imbalance"),
              std::string::npos)
        << outcome.out;
    for (const char* part :
         {"\nStatistics over the runs:\n  run time ", "\n  standard deviation (sample) ",
          "\nPer-thread fairness (each worker's own time over the runs):\n  thread  permutations"
          "  mean (ms)  min (ms)  max (ms)  sd (ms)  permutations/s\n  1 ",
          "\nMachine:\n  CPU model: ", "\n  Start time (UTC): "})
        EXPECT_NE(outcome.out.find(part), std::string::npos) << part;
}

TEST(RunnerReports, ExportCsvWritesARowPerRunOrAFailure) {
    TemporaryFolder folder;
    const std::string runs = (folder.path() / "runs.csv").string();
    const Outcome job = run({"-n", "6", "-r", "3", "-t", "2", "--export-csv", runs});
    ASSERT_EQ(job.status, 0) << job.err;
    const std::vector<std::string> rows = linesOf(fileText(runs));
    // A header and one row for each of the three runs, numbered from 1, so rows[3] is run 3.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].starts_with("run,time_us,permutations,")) << rows[0];
    EXPECT_TRUE(rows[3].starts_with("3,")) << rows[3];
    // The commas make 720 a whole field, so a longer number that contains those digits does not
    // match.
    EXPECT_NE(rows[3].find(",720,"), std::string::npos) << rows[3];

    const std::string sweep = (folder.path() / "sweep.csv").string();
    const Outcome swept = run({"-n", "5", "-t", "6", "--sweep", "--export-csv", sweep});
    ASSERT_EQ(swept.status, 0) << swept.err;
    const std::vector<std::string> sweepRows = linesOf(fileText(sweep));
    // A sweep up to 6 threads measures 1, 2, 4 and 6, which with the header makes five lines.
    ASSERT_EQ(sweepRows.size(), 5u);
    EXPECT_TRUE(sweepRows[0].starts_with("threads,median_run_us,")) << sweepRows[0];
    EXPECT_TRUE(sweepRows[4].starts_with("6,")) << sweepRows[4];
}

// Every output file that cannot be written fails the run with the system's reason, and leaves
// its target as it was: no empty or partial file, no temporary file beside it.
TEST(RunnerReports, FilesThatCannotBeWrittenFailAndLeaveTheTargetAsItWas) {
    namespace fs = std::filesystem;
    struct Kind {
        const char* option;
        const char* suffix;
        const char* what;
    };
    std::vector<Kind> kinds = {{"--export-csv", "csv", "CSV file"}};
#ifdef QUORVEX_RUNNER_CHARTS
    kinds.push_back({"--chart", "png", "chart file"});
    kinds.push_back({"--chart", "svg", "chart file"});
#endif
    struct Place {
        const char* what;
        const char* name; // the target's name in the folder, without its suffix
        const char* reason;
    };
    std::vector<Place> places = {{"a full device", "full", "No space left on device"},
                                 {"a missing folder", "missing/file", "No such file or directory"},
                                 {"a directory", "folder", "Is a directory"}};
    // The full device is each folder's own node (a wrong rename replaces nothing but it); where
    // none can be made, its case is left out.
    {
        TemporaryFolder probe;
        if (const auto reason =
                platform::test_support::makeOwnFullDevice((probe.path() / "full").string())) {
            std::printf("the full device's case is skipped: %s\n", reason->c_str());
            places.erase(places.begin());
        }
    }
    const bool withDevice = places.front().name == std::string_view("full");
    if (geteuid() != 0) // a read-only folder binds everyone but root
        places.push_back({"a read-only folder", "locked/kept", "Permission denied"});

    for (const Kind& kind : kinds) {
        TemporaryFolder folder;
        const fs::path& base = folder.path();
        const std::string suffix = std::string(".") + kind.suffix;
        if (withDevice) {
            ASSERT_EQ(
                platform::test_support::makeOwnFullDevice((base / ("full" + suffix)).string()),
                std::nullopt);
        }
        fs::create_directory(base / ("folder" + suffix));
        fs::create_directory(base / "locked");
        { std::ofstream(base / "locked" / ("kept" + suffix)) << "kept"; }
        fs::permissions(base / "locked", fs::perms::owner_write, fs::perm_options::remove);

        for (const Place& place : places) {
            SCOPED_TRACE(std::string(kind.suffix) + " in " + place.what);
            const std::string path = (base / (place.name + suffix)).string();
            const Outcome outcome = run({"-n", "5", "-t", "2", "--sweep", kind.option, path});
            EXPECT_EQ(outcome.status, 1);
            EXPECT_TRUE(outcome.out.starts_with("Scaling sweep of N = 5 ")); // the results still
            EXPECT_EQ(outcome.err, "quorvex-run: could not write the " + std::string(kind.what) +
                                       " \"" + path + "\": " + place.reason + "\n");
        }
        if (withDevice) { // still the device, written in place rather than renamed over
            EXPECT_TRUE(fs::is_character_file(base / ("full" + suffix)));
        }
        EXPECT_TRUE(fs::is_directory(base / ("folder" + suffix)));
        EXPECT_FALSE(fs::exists(base / "missing"));
        EXPECT_EQ(fileText(base / "locked" / ("kept" + suffix)), "kept");
        EXPECT_EQ(std::distance(fs::directory_iterator(base), {}), withDevice ? 3 : 2);
        EXPECT_EQ(std::distance(fs::directory_iterator(base / "locked"), {}), 1);
        fs::permissions(base / "locked", fs::perms::owner_write, fs::perm_options::add);
    }
}

// A sweep's arguments, the thread counts it must measure and n! as text. In these rows the counts
// double from 1 and end with the -t value itself: 6 gives 1, 2, 4, 6.
struct SweepRow {
    std::vector<std::string_view> arguments;
    std::vector<std::uint32_t> threadCounts;
    const char* permutations;
};

// clang-format off
const SweepRow sweepRows[] = {
    {{"-n", "5", "-t", "6", "-r", "2", "--warmup", "1"}, {1, 2, 4, 6}, "120"},
    {{"-n", "3", "-t", "8"},                              {1, 2, 4, 8}, "6"},   // more threads than 3!
    {{"-n", "4", "-t", "1"},                              {1},          "24"},
};
// clang-format on

TEST(RunnerReports, SweepAsTableAndJson) {
    SchemaCheck schemas(testPath("report-schemas"));
    for (const SweepRow& row : sweepRows) {
        SCOPED_TRACE(row.permutations);
        std::vector<std::string_view> arguments = row.arguments;
        arguments.push_back("--sweep");
        const Outcome text = run(arguments);
        ASSERT_EQ(text.status, 0) << text.err;
        const std::vector<std::string> lines = linesOf(text.out);
        ASSERT_EQ(lines.size(), row.threadCounts.size() + 2) << text.out;
        EXPECT_TRUE(lines[0].starts_with("Scaling sweep of N = ")) << lines[0];
        EXPECT_EQ(lines[1], "threads  median run (ms)  speedup  efficiency  permutations/s");
        for (std::size_t i = 0; i < row.threadCounts.size(); ++i)
            EXPECT_TRUE(lines[i + 2].starts_with(std::to_string(row.threadCounts[i]) + " "))
                << lines[i + 2];
        EXPECT_NE(lines[2].find("  1.00      100.0%  "), std::string::npos) << lines[2];

        arguments.push_back("--json");
        const Outcome asJson = run(arguments);
        ASSERT_EQ(asJson.status, 0) << asJson.err;
        const json sweep = json::parse(asJson.out);
        EXPECT_EQ(schemas.problems(sweep, "sweep.schema.json"), std::vector<std::string>{});
        EXPECT_EQ(sweep["permutations"], row.permutations);
        EXPECT_EQ(sweep["threadCounts"].get<std::vector<std::uint32_t>>(), row.threadCounts);
        EXPECT_EQ(sweep["rows"].size(), row.threadCounts.size());
        EXPECT_EQ(sweep["failure"], nullptr);
        // Each job's millisecond total may gain under a millisecond from truncating its ends.
        EXPECT_LE(sweep["jobsDurationMs"].get<std::uint64_t>() * 1000,
                  sweep["elapsedUs"].get<std::uint64_t>() + 1000 * row.threadCounts.size());
    }
}

TEST(RunnerReports, SweepDetailsCompareElapsedWithTheJobs) {
    const Outcome outcome = run({"-n", "5", "-t", "2", "--sweep", "--details"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("\nSweep time: "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find(" ms elapsed; the jobs' own durations add up to "),
              std::string::npos);
    EXPECT_NE(outcome.out.find("\nMachine:\n  CPU model: "), std::string::npos);
}

// What a person on a terminal sees on standard error: each job's run on one line rewritten in
// place, erased before the results; the results on standard output stay as they are.
TEST(RunnerReports, ProgressShowsTheRunAndIsErasedBeforeTheResults) {
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string_view> job = {"-n", "7", "-t", "2", "-r", "3", "--warmup", "1"};
    // The fourth argument turns on the progress line, which these string streams would not get by
    // being a terminal.
    ASSERT_EQ(runQuorvexRun(job, out, err, true), 0) << err.str();
    EXPECT_TRUE(out.str().starts_with("N: 7,\n"));
    const std::string line = err.str();
    // \r returns to the start of the line and \033[K clears to its end, so a shorter text leaves
    // nothing of a longer one behind.
    EXPECT_TRUE(line.starts_with("\rWarm-up 1 of 1 (0%), 0.0 s elapsed\033[K")) << line;
    // The last text's own clearing, then the erasure of the whole line.
    EXPECT_TRUE(line.ends_with("\033[K\r\033[K")) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);

    std::ostringstream sweepOut;
    std::ostringstream sweepErr;
    const std::vector<std::string_view> sweep = {"-n", "6", "-t", "3", "-r", "2", "--sweep"};
    ASSERT_EQ(runQuorvexRun(sweep, sweepOut, sweepErr, true), 0) << sweepErr.str();
    EXPECT_TRUE(sweepOut.str().starts_with("Scaling sweep of N = 6 "));
    const std::string lines = sweepErr.str();
    // Up to 3 threads there are three jobs, and each starts its own line text at Run 1 because
    // this sweep has no warm-ups.
    for (const char* part : {"\r1 thread (job 1 of 3): Run 1 of 2 (0%), ",
                             "\r2 threads (job 2 of 3): Run 1 of 2 (0%), ",
                             "\r3 threads (job 3 of 3): Run 1 of 2 (0%), "})
        EXPECT_NE(lines.find(part), std::string::npos) << part << "\n" << lines;
    EXPECT_TRUE(lines.ends_with("\r\033[K")) << lines;
}

// The time left as the line shows it, driven by hand: from the plan before the job begins, the
// warm-up's time counted as a run's, counting down between changes, the workers' share of a
// run, and no figure once the job goes slower than the estimate.
TEST(RunnerReports, ProgressLineCountsDown) {
    std::ostringstream err;
    {
        // The inner block ends the line's life while err still exists, so what its destructor
        // writes can be checked after it.
        RunProgressLine line(err);
        // Taken just before start(), so the line's own clock begins slightly later. The extra 50
        // ms in each time below covers that gap and keeps the whole seconds stable.
        const std::uint64_t t0 = platform::steadyMicroseconds();
        // Three runs and one warm-up. The first check passes an empty snapshot, so its "1 of 1"
        // can come only from here.
        line.start(3, 1);
        const auto shows = [&](const JobMonitor::Snapshot& progress, std::uint64_t atUs) {
            // Clearing the stream first makes each result just the text of this one update.
            err.str("");
            line.update(progress, t0 + atUs);
            return err.str();
        };
        // clang-format off
        EXPECT_EQ(shows({}, 50'000),                          "\rWarm-up 1 of 1 (0%), 0.0 s elapsed\033[K");
        // The warm-up is one of four equal steps, hence 25%. It took 20 s, so the three left need
        // 60 s.
        EXPECT_EQ(shows({1, 1, 3, 0, 0.0}, 20'050'000),       "\rRun 1 of 3 (25%), 20 s elapsed, about 1 min 00 s left\033[K");
        // Nothing has advanced, so the 10 s that passed come off the earlier estimate: 60 - 10 =
        // 50.
        EXPECT_EQ(shows({1, 1, 3, 0, 0.0}, 30'050'000),       "\rRun 1 of 3 (25%), 30 s elapsed, about 50 s left\033[K");
        // Half a run more makes 1.5 of 4 steps, 37.5% shown as 38%. At 32.05 s that leaves 32.05 /
        // 1.5 * 2.5, about 53 s.
        EXPECT_EQ(shows({1, 1, 3, 0, 0.5}, 32'050'000),       "\rRun 1 of 3 (38%), 32 s elapsed, about 53 s left\033[K");
        // The 53 s estimated at 32 s ran out at about 85 s, so no figure is shown.
        EXPECT_EQ(shows({1, 1, 3, 0, 0.5}, 90'050'000),       "\rRun 1 of 3 (38%), 1 min 30 s elapsed\033[K");
        // With all runs done the number stays at 3 instead of going on to a fourth run.
        EXPECT_EQ(shows({1, 1, 3, 3, 0.0}, 95'050'000),       "\rRun 3 of 3 (100%), 1 min 35 s elapsed\033[K");
        // clang-format on
        err.str("");
    }
    EXPECT_EQ(err.str(), "\r\033[K"); // erased as it goes
}

// The progress line keeps to one row of the terminal: cut, one column left free, never in the
// middle of a character.
TEST(RunnerReports, ProgressLineFitsTheTerminal) {
    EXPECT_EQ(fittedLine("Run 1 of 3 (25%), 20 s elapsed", 0), "Run 1 of 3 (25%), 20 s elapsed");
    EXPECT_EQ(fittedLine("Run 1 of 3 (25%), 20 s elapsed", 11), "Run 1 of 3");
    EXPECT_EQ(fittedLine("Computing N!\u2026 3 s", 14), "Computing N!\u2026");
    EXPECT_EQ(fittedLine("Computing N!\u2026 3 s", 13), "Computing N!");
    EXPECT_EQ(fittedLine("abc", 1), "");
    std::ostringstream err;
    {
        RunProgressLine line(err, 21);
        line.start(3, 0);
        EXPECT_EQ(err.str(), "\rRun 1 of 3 (0%), 0.0\033[K");
    }
}

TEST(RunnerReports, JobTimeLeftFromTheRunsDone) {
    struct Row {
        const char* what;
        JobMonitor::Snapshot progress;
        std::uint64_t doneAtUs, nowUs;
        std::optional<std::uint64_t> leftUs;
    };
    // clang-format off
    const Row rows[] = {
        {"nothing done yet",                        {0, 0, 2, 0, 0.0}, 0,          5'000'000,  std::nullopt},
        {"the first run shares its time with the warm-ups", {2, 2, 2, 1, 0.0}, 9'000'000, 9'000'000, 3'000'000},
        {"half of the only run",                    {0, 0, 1, 0, 0.5}, 5'000'000,  5'000'000,  5'000'000},
        {"counting down",                           {0, 0, 2, 1, 0.0}, 10'000'000, 14'000'000, 6'000'000},
        {"slower than the estimate",                {0, 0, 2, 1, 0.0}, 10'000'000, 25'000'000, std::nullopt},
        {"all done",                                {1, 1, 2, 2, 0.0}, 10'000'000, 10'000'000, 0},
        {"past any count of microseconds",          {0, 0, 1, 0, 1e-12}, 1'000'000'000, 1'000'000'000, 18'000'000'000'000'000'000u - 1'000'000'000},
    };
    // clang-format on
    for (const Row& row : rows)
        EXPECT_EQ(jobTimeLeftUs(row.progress, row.doneAtUs, row.nowUs), row.leftUs) << row.what;
}

// The long job's notice, driven by hand: nothing while the time left is unknown or within an
// hour, then the whole job's time once, and never again.
TEST(RunnerReports, LongJobNoticeIsSaidOnceWhenTheTimeLeftPassesAnHour) {
    std::ostringstream err;
    LongJobNotice notice(err);
    const std::uint64_t t0 = 1'000'000;
    notice.start(t0);
    notice.update({0, 0, 1, 0, 0.0}, t0 + 10'000'000);
    notice.update({0, 0, 1, 0, 0.5}, t0 + 20'000'000); // 20 s for half: 20 s left
    EXPECT_EQ(err.str(), "");
    EXPECT_FALSE(notice.said());
    notice.start(t0); // the next job
    // A thousandth of the first of 10 runs in 60 s: the job takes 6.9 days.
    notice.update({0, 0, 10, 0, 0.001}, t0 + 60'000'000);
    const std::string once = "This job would take about 6.9 days on this machine.\n";
    EXPECT_EQ(err.str(), once);
    notice.update({0, 0, 10, 0, 0.002}, t0 + 70'000'000);
    notice.start(t0 + 80'000'000); // a sweep's next job
    notice.update({0, 0, 10, 0, 0.001}, t0 + 140'000'000);
    EXPECT_EQ(err.str(), once);
}

// Keeps what is written and sets stop once it holds the text: the job is stopped by what it
// said, not after some time.
class StopOnText final : public std::stringbuf {
public:
    StopOnText(std::string text, std::atomic<int>& stop) : text_(std::move(text)), stop_(stop) {}

protected:
    int sync() override {
        if (str().find(text_) != std::string::npos)
            stop_ = 15;
        return 0;
    }

private:
    std::string text_;
    std::atomic<int>& stop_;
};

// A job that would take years says so on standard error, on a terminal or not, once, and on a
// line of its own; here it is stopped once it has.
TEST(RunnerReports, LongJobSaysHowLongItWouldTake) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "no terminal");
        std::atomic<int> stop{0};
        StopOnText caught(" years on this machine.\n", stop);
        std::ostream err(&caught);
        std::ostringstream out;
        const std::vector<std::string_view> arguments = {"-n", "20", "-t", "1"};
        {
            // Only a hang reaches this bound: the notice comes with the workers' first steps.
            const std::jthread watchdog([&stop](const std::stop_token& ended) {
                // Woken by the run's end (the jthread's stop request), not by a clock.
                std::mutex mutex;
                std::condition_variable_any woken;
                std::unique_lock lock(mutex);
                woken.wait_for(lock, ended, std::chrono::minutes(1), [] { return false; });
                stop = 15;
            });
            EXPECT_EQ(runQuorvexRun(arguments, out, err, terminal, &stop), 1);
        }
        const std::string said = caught.str();
        const std::size_t at = said.find("This job would take about ");
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find("This job would take", at + 1), std::string::npos) << said;
        EXPECT_TRUE(at == 0 || (terminal && said.compare(at - 4, 4, "\r\033[K") == 0)) << said;
        EXPECT_TRUE(said.ends_with("The benchmark was stopped.\n")) << said;
    }
}

// A stop signal ends the count or the job at its next check, and the command with the stopped
// job's text; the count of 3,000,000! would take many seconds.
TEST(RunnerReports, StopSignalEndsTheJob) {
    // The signal is set before the command starts, so the outcome does not depend on timing.
    const std::atomic<int> stop{2};
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{"-n", "9", "-t", "2", "-r", "3"},
          {"-n", "7", "-t", "4", "--sweep"},
          {"-n", "3000000", "-t", "1"}}) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runQuorvexRun(arguments, out, err, true, &stop), 1);
        // Only the end is compared, because progress text may come before the message on the same
        // stream.
        EXPECT_TRUE(err.str().ends_with("quorvex-run: The benchmark did not complete: The "
                                        "benchmark was stopped.\n"))
            << err.str();
    }
}

#ifdef QUORVEX_RUNNER_CHARTS

TEST(RunnerReports, ChartFilesWithoutADisplay) {
    TemporaryFolder folder;
    const std::string png = (folder.path() / "speedup.png").string();
    // The upper-case suffix shows that the case of the letters does not matter.
    const std::string svg = (folder.path() / "speedup.SVG").string();
    for (const std::string& path : {png, svg}) {
        SCOPED_TRACE(path);
        const Outcome outcome = run({"-n", "5", "-t", "4", "--sweep", "--chart", path});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, ""); // nothing from Qt either
    }
    // A PNG's signature, then its header chunk: 800 x 500, big-endian.
    const std::string image = fileText(png);
    // The checks below read bytes 0 to 23, and substr throws when it starts past the end.
    ASSERT_GT(image.size(), 24u);
    EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Bytes 8 to 11, the chunk's length, are skipped. Width 0x0320 is 3 * 256 + 32 = 800 and
    // height 0x01f4 is 256 + 244 = 500. The explicit length 12 is needed because the literal
    // contains zero bytes that would otherwise end it after "IHDR".
    EXPECT_EQ(image.substr(12, 12), std::string("IHDR\0\0\x03\x20\0\0\x01\xf4", 12));
    const std::string drawing = fileText(svg);
    EXPECT_TRUE(drawing.starts_with("<?xml")) << drawing.substr(0, 40);
    EXPECT_NE(drawing.find("<svg"), std::string::npos);
    // The closing tag shows that the drawing was written to its end.
    EXPECT_NE(drawing.find("</svg>"), std::string::npos);

    // Other suffixes are refused before the sweep.
    const Outcome jpeg = run({"-n", "5", "--sweep", "--chart", "speedup.jpg"});
    // Status 2 with no output shows that no sweep was reported, so a relative file name is enough
    // here.
    EXPECT_EQ(jpeg.status, 2);
    EXPECT_EQ(jpeg.out, "");
    EXPECT_EQ(jpeg.err, "quorvex-run: --chart: \"speedup.jpg\" must end in .png or .svg\n");
}

#else

// Without chart support the option is still recognised, but even a valid .png name is refused with
// a message of its own and no results are printed.
TEST(RunnerReports, ChartsAreNotInThisBuild) {
    const Outcome outcome = run({"-n", "5", "--sweep", "--chart", "speedup.png"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "quorvex-run: --chart: charts are not available in this build\n");
}

#endif

} // namespace
