/*
 * Compares the text, CSV, Markdown and JSON reports with expected output written out in full. A
 * fixed machine and a fixed job make a record that most of these tests share, so the same figures
 * can be followed from one format to the next. The sweep tests call runScalingSweep itself but
 * hand it a runner that fills in computed times instead of measuring. JSON is also checked against
 * the schema files, and one test breaks a good result on purpose to show that this check notices.
 */
#include "report/Format.h"
#include "report/ResultReport.h"
#include "report/SweepReport.h"

#include "engine/WalkForm.h"
#include "engine/tests/FakeRuns.h"
#include "platform/tests/TestPaths.h"
#include "report/tests/SchemaCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Constants rather than the real machine, so that the expected texts hold wherever the tests run.
// The comma in the CPU model makes the CSV quote it, and the underscore in the kernel makes the
// Markdown escape it.
platform::MachineInfo fixedMachine() {
    platform::MachineInfo machine;
    machine.cpuModel = "Example CPU, 8 cores @ 3.00GHz";
    machine.logicalProcessors = 16;
    machine.usableProcessors = 12;
    machine.memoryBytes = 34359738368; // 32 GiB
    machine.kernel = "Linux 6.1.0-18-amd64 x86_64";
    machine.compiler = "g++ 12.2.0";
    machine.buildType = "Release";
    machine.programVersion = "1.0.0.1";
    machine.startTime = "2026-12-22T06:25:31Z";
    return machine;
}

// 4! = 24 over three threads (ranges of 8), three runs of which the second is slow; within a
// run the third worker takes the whole run, the others two thirds and one third of it.
BenchmarkJob fixedJob(std::uint32_t n = 4) {
    // The shares 2, 1, 3 are relative to the largest: in the run of 3000 us the workers take 2000,
    // 1000 and 3000 us. The slowest therefore takes three times as long as the fastest in each
    // run, an imbalance of 3.
    BenchmarkJob job = fakeJob(n, {3000, 4500, 3030}, {2, 1, 3});
    job.warmups = 1;
    return job;
}

// The fixed job's record on the fixed machine, 16 processors; the count is the job's own n!.
ResultRecord fixedRecord(std::uint32_t n = 4) {
    BenchmarkJob job = fixedJob(n);
    // Taken before the job is moved into the record on the next line.
    std::string permutations = computeRunStatistics(job).permutationsPerRun;
    return makeResultRecord(std::move(job), 16, std::move(permutations), fixedMachine());
}

// The texts are made while the table is built, and the loop only compares them. Durations are cut,
// not rounded: 4.29 s reads 4.2 s and 37.9 s reads 37 s. Readable rates are rounded to three
// digits, so 999.7 becomes 1.00 k. The product of two 1e4000L overflows a long double to infinity,
// and a memory size of 0 means that it is not known. A CSV field with a comma or a quote is put in
// quotes, with its own quotes doubled.
TEST(ReportTest, NumberTexts) {
    const struct {
        std::string got, expected;
    } cases[] = {
        {durationText(0), "0.0 s"},
        {durationText(4'290'000), "4.2 s"},
        {durationText(37'900'000), "37 s"},
        {durationText(185'000'000), "3 min 05 s"},
        {durationText(7'620'000'000), "2 h 07 min"},
        {longDurationText(9'000'000'000), "2.5 hours"},
        {longDurationText(259'200'000'000), "3.0 days"},
        {longDurationText(41'024'000'000'000), "1.3 years"},
        {longJobText(41'024'000'000'000), "This job would take about 1.3 years on this machine."},
        {rateText(1234.5L), "1234"},
        {rateText(1.5511210043330986e28L), "1.5511e+28"},
        {rateText(1e4000L * 1e4000L), "inf"},
        {readableRateText(10565590259.0L, "permutations/s"), "10.6 G permutations/s"},
        {readableRateText(950.4L, "permutations/s"), "950 permutations/s"},
        {readableRateText(999.7L, "permutations/s"), "1.00 k permutations/s"},
        {readableRateText(3.4567e6L, "permutations/s"), "3.46 M permutations/s"},
        {readableRateText(123.4e12L, "permutations/s"), "123 T permutations/s"},
        {readableRateText(1.5511210043330986e28L, "permutations/s"), "1.55e+28 permutations/s"},
        {readableRateText(1e4000L * 1e4000L, "permutations/s"), "inf permutations/s"},
        {bytesText(0), "unknown"},
        {bytesText(1023), "1023 B"},
        {bytesText(1536), "1.5 KiB"},
        {csvField("plain"), "plain"},
        {csvField("a, \"b\""), "\"a, \"\"b\"\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

// The rate of a run is 24 permutations over its time: 24 / 0.0045 s = 5333. Sorted, the runs are
// 3000, 3030 and 4500 us. p10 lies 0.2 of the way from the first to the second, at 3006, and p90
// lies 0.8 of the way from the second to the third, at 4206. The spread is 1500 / 3030 = 49.50%.
// The overall rate is 72 permutations over 10.53 ms, or 6838, and a third of that per thread.
TEST(ReportTest, DetailsTextOfAFixedJob) {
    // Worker 1 takes 2000, 3000 and 2020 us, on average 2340, so its 8 permutations give 3419 per
    // second. The name of the walk is looked up instead of written out, so the expected text
    // follows the default form.
    EXPECT_EQ(
        detailsText(fixedRecord()),
        "Runs (3 measured, after 1 warm-up that are not timed):\n"
        "  run  time (ms)  permutations/s  imbalance\n"
        "  1        3.000            8000      3.000\n"
        "  2        4.500            5333      3.000  outlier\n"
        "  3        3.030            7921      3.000\n"
        "\n"
        "Statistics over the runs:\n"
        "  run time                        ms\n"
        "  min                          3.000\n"
        "  p10                          3.006\n"
        "  median                       3.030\n"
        "  mean                         3.510\n"
        "  p90                          4.206\n"
        "  max                          4.500\n"
        "  standard deviation (sample)  0.857\n"
        "  spread (max - min) / median: 49.50%\n"
        "  permutations measured: 72\n"
        "  permutations per second: 6838 (2279 per thread)\n"
        "  imbalance, slowest / fastest worker of a run: min 3.000, median 3.000, max 3.000\n"
        "\n"
        "Per-thread fairness (each worker's own time over the runs):\n"
        "  thread  permutations  mean (ms)  min (ms)  max (ms)  sd (ms)  permutations/s\n"
        "  1                  8      2.340     2.000     3.000    0.572            3419\n"
        "  2                  8      1.170     1.000     1.500    0.286            6838\n"
        "  3                  8      3.510     3.000     4.500    0.857            2279\n"
        "\n"
        "Machine:\n"
        "  CPU model: Example CPU, 8 cores @ 3.00GHz\n"
        "  Logical processors: 16 (usable by this process: 12)\n"
        "  Memory: 32.0 GiB\n"
        "  Kernel: Linux 6.1.0-18-amd64 x86_64\n"
        "  Compiler: g++ 12.2.0 (Release build)\n"
        "  Walk: " +
            std::string(walkFormName(defaultWalkForm)) +
            "\n"
            "  Program version: 1.0.0.1\n"
            "  Start time (UTC): 2026-12-22T06:25:31Z\n"
            "\n"
            "Warning: the run times vary by 49.5% of their median (more than 5.0%) and run 2 is "
            "an outlier: the machine was busy. Compare these times only with care, or run again "
            "on a quiet machine.\n");
}

// The third worker takes the whole run, so slowest_worker_us equals time_us and fastest_worker_us
// is a third of it. The job's and the machine's columns repeat on each row, so that a row can be
// read by itself.
TEST(ReportTest, RunsCsvOfAFixedJob) {
    EXPECT_EQ(runsCsv(fixedRecord()),
              "run,time_us,permutations,permutations_per_second,imbalance,slowest_worker_us,"
              "fastest_worker_us,outlier,n,threads,warmups,start_time,cpu_model\n"
              "1,3000,24,8000,3.000000,3000,1000,no,4,3,1,2026-12-22T06:25:31Z,"
              "\"Example CPU, 8 cores @ 3.00GHz\"\n"
              "2,4500,24,5333,3.000000,4500,1500,yes,4,3,1,2026-12-22T06:25:31Z,"
              "\"Example CPU, 8 cores @ 3.00GHz\"\n"
              "3,3030,24,7921,3.000000,3030,1010,no,4,3,1,2026-12-22T06:25:31Z,"
              "\"Example CPU, 8 cores @ 3.00GHz\"\n");
}

// The Markdown is made from the record with the JSON's figures: a rate past a double's range,
// null in the JSON, is "inf" here too, so that a saved result's Markdown is the fresh one's.
TEST(ReportTest, MarkdownOfAFixedJob) {
    // Markdown reads underscores as emphasis, so the one in x86_64 is expected with a backslash,
    // which the C++ literal doubles.
    const std::string machineLine =
        "Machine: Example CPU, 8 cores @ 3.00GHz, 12 usable processors, Linux 6.1.0-18-amd64 "
        "x86\\_64; program version 1.0.0.1, started 2026-12-22T06:25:31Z.\n";
    const std::string summaryHeader =
        "| N | Threads | Runs | Warm-ups | Median [ms] | Mean [ms] | Std. dev. [ms] | Min [ms] | "
        "Max [ms] | Permutations/s |\n"
        "|:---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    const std::string runsHeader = "| Run | Time [ms] | Permutations/s | Imbalance | Outlier |\n"
                                   "|:---|---:|---:|---:|---:|\n";
    // The figures are those of the details text above, and the warning is the same sentence, here
    // after the machine line.
    EXPECT_EQ(resultMarkdown(fixedRecord()),
              summaryHeader +
                  "| 4 | 3 | 3 | 1 | 3.030 | 3.510 | 0.857 | 3.000 | 4.500 | 6838 |\n\n" +
                  runsHeader +
                  "| 1 | 3.000 | 8000 | 3.000 | no |\n"
                  "| 2 | 4.500 | 5333 | 3.000 | yes |\n"
                  "| 3 | 3.030 | 7921 | 3.000 | no |\n\n" +
                  machineLine +
                  "\nWarning: the run times vary by 49.5% of their median (more than 5.0%) and "
                  "run 2 is an outlier: the machine was busy. Compare these times only with care, "
                  "or run again on a quiet machine.\n");
    // 171! is about 1.24e309, past the largest double of about 1.8e308, while 170! still fits;
    // hence 171 is the smallest n whose rate becomes inf. The two runs of 1 us are equal, so there
    // is no outlier and no warning after the machine line.
    EXPECT_EQ(resultMarkdown(makeResultRecord(fakeJob(171, {1, 1}), 8, "", fixedMachine())),
              summaryHeader +
                  "| 171 | 1 | 2 | 0 | 0.001 | 0.001 | 0.000 | 0.001 | 0.001 | inf |\n\n" +
                  runsHeader +
                  "| 1 | 0.001 | inf | 1.000 | no |\n"
                  "| 2 | 0.001 | inf | 1.000 | no |\n\n" +
                  machineLine);
}

// The counts travel as strings because 25! is about 1.55e25, far beyond a 64-bit integer and
// beyond the digits a double can keep. n = 0 checks that 0! counts as 1, which gives 3 over the
// three runs.
TEST(ReportTest, JsonFitsItsSchemaWithExactCounts) {
    SchemaCheck schemas(testPath("report-schemas"));
    const struct {
        std::uint32_t n;
        const char* permutations; // n!
        const char* measured;     // n! x 3
    } cases[] = {
        {4, "24", "72"},
        {25, "15511210043330985984000000", "46533630129992957952000000"},
        {0, "1", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        // The order of the keys has to be checked on the dumped text, as the json type used below
        // sorts its keys when it parses. rfind with position 0 can match only at the start, which
        // makes it a test for a prefix.
        const std::string text = resultJson(fixedRecord(c.n)).dump();
        // The keys that the runner has always printed come first, in their order.
        EXPECT_EQ(text.rfind("{\"n\":" + std::to_string(c.n) +
                                 ",\"threads\":3,\"times\":3,"
                                 "\"processors\":16,\"durationMs\":11,\"permutations\":\"" +
                                 c.permutations + "\",\"schema\":1,",
                             0),
                  0u)
            << text;
        const json result = json::parse(text);
        EXPECT_EQ(schemas.problems(result, "result.schema.json"), std::vector<std::string>{});
        EXPECT_EQ(result["stats"]["permutationsMeasured"], c.measured);
        // Arrays count from 0, so runs[1] is the second run, while outlierRuns below names runs
        // from 1 and therefore holds 2.
        EXPECT_EQ(result["runs"][1]["timeUs"], 4500);
        EXPECT_EQ(result["runs"][1]["outlier"], true);
        // The outer array has one entry per run and the inner one an entry per worker:
        // workers[2][0] is the first worker in the third run.
        EXPECT_EQ(result["workers"].size(), 3u);
        EXPECT_EQ(result["workers"][2][0]["timeUs"], 2020); // two thirds of run 3
        EXPECT_EQ(result["stats"]["outlierRuns"], json::array({2}));
    }
}

// Makes one change at a time to a result that fits the schema and expects exactly one problem,
// named with its path. A check that let everything through would fail here, which gives the empty
// problem lists of the other tests their meaning.
TEST(ReportTest, SchemaCheckCatchesBrokenResults) {
    SchemaCheck schemas(testPath("report-schemas"));
    const json good = json::parse(resultJson(fixedRecord()).dump());
    const struct {
        const char* pointer;
        json value; // null: the key is removed
        const char* problem;
    } cases[] = {
        {"/permutations", nullptr, "/: lacks permutations"},
        {"/permutations", 24, "/permutations: not of type \"string\""},
        {"/permutations", "024", "/permutations: not a decimal count"},
        {"/schema", 2, "/schema: not 1"},
        {"/extra", true, "/: undocumented key extra"},
        {"/workers/0/1/timeUs", -5, "/workers/0/1/timeUs: below 0"},
        {"/machine/cpuModel", nullptr, "/machine: lacks cpuModel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        // A fresh copy for each case, so that one case's damage does not carry over to the next.
        json broken = good;
        const json::json_pointer pointer(c.pointer);
        // A null in the table stands for removal: the key is erased from its parent object. Other
        // values are assigned through the pointer, which also creates a key that does not exist
        // yet, as /extra needs.
        if (c.value.is_null())
            broken[pointer.parent_pointer()].erase(pointer.back());
        else
            broken[pointer] = c.value;
        EXPECT_EQ(schemas.problems(broken, "result.schema.json"),
                  std::vector<std::string>{c.problem});
    }
}

// A sweep on an ideal machine: 24 ms per run at one thread, shared by the threads.
SweepResult fixedSweep(std::uint32_t maxThreads, bool cancelAfterTwo) {
    // The sweep gets a pointer to this flag and the progress callback sets it through a reference,
    // so it must outlive the call to runScalingSweep.
    std::atomic<bool> cancel{false};
    // Stands in for running the job: it hands back the same job with its timings filled in. All
    // runs of a job get the same time and all workers an equal share, so medians and speedups come
    // out exact.
    const JobRunner ideal = [](std::unique_ptr<BenchmarkJob> job) {
        const std::uint64_t runUs = idealRunUs(job->n, job->threads, 24'000);
        fillRunTimings(*job, std::vector<std::uint64_t>(job->times, runUs),
                       std::vector<std::uint64_t>(job->threads, 1));
        return job;
    };
    SweepResult sweep =
        runScalingSweep({4, 2, 1, maxThreads, &cancel}, ideal, [&](const SweepProgress& progress) {
            // Raises the flag from inside the callback once two jobs are done, so the sweep ends
            // with two rows each time.
            if (cancelAfterTwo && progress.jobsDone == 2)
                cancel = true;
        });
    sweep.elapsedUs = 1234; // the real sweep's own time is not fixed
    return sweep;
}

// Two threads halve the 24 ms to 12 ms: speedup 2, efficiency 2 / 2 = 1, and 24 permutations in 12
// ms are 2000 per second. The table shows milliseconds and percent, the CSV microseconds and
// fractions.
TEST(ReportTest, SweepTableCsvAndJson) {
    const SweepResult sweep = fixedSweep(3, false);
    EXPECT_EQ(sweepTableText(sweep),
              "threads  median run (ms)  speedup  efficiency  permutations/s\n"
              "1                 24.000     1.00      100.0%            1000\n"
              "2                 12.000     2.00      100.0%            2000\n"
              "3                  8.000     3.00      100.0%            3000\n");
    EXPECT_EQ(sweepCsv(sweep), "threads,median_run_us,speedup,efficiency,permutations_per_second\n"
                               "1,24000.0,1.000000,1.000000,1000\n"
                               "2,12000.0,2.000000,1.000000,2000\n"
                               "3,8000.0,3.000000,1.000000,3000\n");

    // Up to 8 threads the sweep plans four thread counts and stops after two. The finished rows
    // stay in the table, and the closing line gives both numbers.
    const SweepResult cancelled = fixedSweep(8, true);
    EXPECT_EQ(sweepTableText(cancelled),
              "threads  median run (ms)  speedup  efficiency  permutations/s\n"
              "1                 24.000     1.00      100.0%            1000\n"
              "2                 12.000     2.00      100.0%            2000\n"
              "Cancelled after 2 of 4 thread counts.\n");

    SchemaCheck schemas(testPath("report-schemas"));
    // A sweep that stopped early must fit the same schema as a complete one. rows[1] is the row of
    // two threads in both, the last one that the cancelled sweep has.
    for (const SweepResult* result : {&sweep, &cancelled}) {
        const json parsed = json::parse(sweepJson(*result, fixedMachine()).dump());
        EXPECT_EQ(schemas.problems(parsed, "sweep.schema.json"), std::vector<std::string>{});
        EXPECT_EQ(parsed["permutations"], "24");
        EXPECT_EQ(parsed["rows"][1]["speedup"], 2.0);
    }
}

} // namespace
