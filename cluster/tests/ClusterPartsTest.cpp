// The cluster's parts that need no MPI: the global split, the cover check, the launcher check,
// the options, the records and the report built from them.

#include "cluster/ClusterArguments.h"
#include "cluster/ClusterReport.h"
#include "cluster/GlobalSplit.h"
#include "cluster/LauncherCheck.h"
#include "cluster/RankRecord.h"
#include "engine/Factorial.h"
#include "engine/Partition.h"
#include "platform/tests/TestPaths.h"
#include "report/ResultReport.h"
#include "report/tests/SchemaCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using bignum::BigInteger;

namespace {

// Joins what rankPartition gives for rank 0, 1, 2 and so on, and holds it against one
// partitionRange call over ranks times threadsPerRank workers. N = 8 on 3 x 2 must give the same
// six ranges as one process with six threads.
TEST(RankPartition, TheRanksTogetherRunTheOneProcessSplit) {
    struct Row {
        std::uint32_t n, ranks, threadsPerRank;
    };
    const Row rows[] = {
        {8, 3, 2},   // the tests' job
        {4, 1, 1},   // one rank
        {4, 2, 3},   // remainders in the last range
        {10, 4, 3},  // and again
        {3, 3, 3},   // more workers than permutations
        {0, 2, 1},   // N! = 1
        {1, 3, 2},   // and again
        {30, 13, 3}, // ranges of several blocks
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "N " << row.n << ", " << row.ranks << " x " << row.threadsPerRank);
        BigInteger total;
        factorial(total, row.n);
        const std::vector<RangeTask> whole =
            partitionRange(row.n, total, row.ranks * row.threadsPerRank);
        std::vector<RangeTask> joined;
        // The ranks must be taken in rising order, since the joined list is compared position by
        // position. The loop variable is a non-const reference so that each task can be moved out
        // of the returned vector, which lives until the inner loop ends.
        for (std::uint32_t rank = 0; rank < row.ranks; ++rank)
            for (RangeTask& task : rankPartition(row.n, total, row.ranks, row.threadsPerRank, rank))
                joined.push_back(std::move(task));
        // Stops here on a differing count, because the loop below indexes joined by the size of
        // whole.
        ASSERT_EQ(joined.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(joined[i].n, row.n) << "range " << i;
            EXPECT_EQ(joined[i].first, whole[i].first) << "range " << i;
            EXPECT_EQ(joined[i].last, whole[i].last) << "range " << i;
        }
    }
}

TEST(RangesCoverExactly, OnlyAdjoiningRangesFromZeroToTheTotal) {
    struct Row {
        // Flat pairs of decimal strings, first then last, so entries 0 and 1 are one range and
        // entries 2 and 3 the next. The last is exclusive: a neighbour starts at the same number.
        std::vector<std::string> bounds;
        bool exact;
    };
    // The two backwards rows adjoin, start at 0 and end at 24, so only a check of first against
    // last inside each range rejects them. The one with 100 also needs a numeric comparison: as
    // text "100" sorts before "24" and would pass as running forwards.
    const Row rows[] = {
        {{"0", "8", "8", "16", "16", "24"}, true},
        {{"0", "0", "0", "0", "0", "24"}, true}, // empty ranges before the whole one
        {{"0", "24"}, true},
        {{"0", "8", "9", "24"}, false},     // a gap
        {{"0", "9", "8", "24"}, false},     // an overlap
        {{"1", "8", "8", "24"}, false},     // not from 0
        {{"0", "8", "8", "23"}, false},     // short of the total
        {{"0", "30", "30", "24"}, false},   // a range running backwards
        {{"0", "100", "100", "24"}, false}, // backwards, in longer digits
        {{}, false},
    };
    for (const Row& row : rows) {
        std::string shown;
        for (const std::string& bound : row.bounds)
            shown += bound + " ";
        EXPECT_EQ(rangesCoverExactly(row.bounds, "24"), row.exact) << shown;
    }
}

// Stands in for the process environment. It is at namespace scope because fromEnvironment receives
// only a name, so a test must fill it before each call that looks something up. The values are
// pointers to string literals, which stay valid throughout.
std::map<std::string, const char*> environment;
// Returns null for a variable that is not set, as std::getenv does.
const char* fromEnvironment(const char* name) {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second;
}

TEST(WrongLauncherRefusal, ALauncherCountThatDisagreesWithTheWorld) {
    struct Row {
        std::map<std::string, const char*> variables;
        int worldSize;
        bool refused;
    };
    // One disagreeing variable is enough: with a world of 2, a matching OMPI_COMM_WORLD_SIZE does
    // not excuse a PMI_SIZE of 3. No variables, or a value that is not a number, gives no refusal.
    const Row rows[] = {
        {{}, 1, false},
        {{{"OMPI_COMM_WORLD_SIZE", "3"}}, 3, false},
        {{{"PMI_SIZE", "3"}}, 3, false},
        {{{"OMPI_COMM_WORLD_SIZE", "3"}}, 1, true}, // an other MPI's program under Open MPI
        {{{"PMI_SIZE", "4"}}, 1, true},             // and the other way round
        {{{"OMPI_COMM_WORLD_SIZE", "2"}, {"PMI_SIZE", "3"}}, 2, true},
        {{{"PMI_SIZE", "three"}}, 1, false}, // not a launcher's count
    };
    for (const Row& row : rows) {
        // Replaces the whole table, so nothing set for the previous row leaks into this one.
        environment = row.variables;
        EXPECT_EQ(wrongLauncherRefusal(row.worldSize, fromEnvironment).has_value(), row.refused)
            << "world " << row.worldSize << ", " << row.variables.size() << " variables";
    }
    environment = {{"PMI_SIZE", "3"}};
    EXPECT_EQ(wrongLauncherRefusal(1, fromEnvironment),
              "the launcher started 3 processes (PMI_SIZE=3), but this one sees an MPI world of "
              "1: it was built against another MPI than the launcher's. Start it with the mpiexec "
              "of the MPI it was built with.");
}

TEST(SplitClusterArguments, TheTimeoutComesOutAndTheRestStaysInOrder) {
    // The option appears in both spellings, with a separate value and with an equals sign. The
    // later one wins, so 7 is expected rather than 5, and neither form may remain among the
    // runner's arguments.
    const std::vector<std::string_view> given{"-n", "8",      "--barrier-timeout",
                                              "5",  "--json", "--barrier-timeout=7"};
    const auto split = splitClusterArguments(given);
    // The result holds either the arguments or a refusal text. Asserting the alternative first
    // keeps std::get from throwing on the wrong one.
    ASSERT_TRUE(std::holds_alternative<ClusterArguments>(split));
    EXPECT_EQ(std::get<ClusterArguments>(split).barrierTimeoutS, 7u);
    EXPECT_EQ(std::get<ClusterArguments>(split).runnerArguments,
              (std::vector<std::string_view>{"-n", "8", "--json"}));

    const std::pair<std::vector<std::string_view>, std::string> refused[] = {
        {{"--barrier-timeout"}, "--barrier-timeout needs a value"},
        {{"--barrier-timeout", "0"},
         "--barrier-timeout: \"0\" is not a whole number of seconds from 1 to 1000000"},
        {{"--barrier-timeout=1.5"},
         "--barrier-timeout: \"1.5\" is not a whole number of seconds from 1 to 1000000"},
    };
    for (const auto& [arguments, text] : refused) {
        const auto outcome = splitClusterArguments(arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << text;
        EXPECT_EQ(std::get<std::string>(outcome), text);
    }
}

// Two ranks of two threads at N = 4 (24 permutations, ranges of 6), two runs. Rank 1's clock is
// 3910 us ahead of rank 0's before the job and 3920 us ahead 2000 us later.
ClusterJobRecords twoRanks() {
    ClusterJobRecords records;
    records.n = 4;
    records.threadsPerRank = 2;
    records.times = 2;
    records.mpiLibrary = "an MPI";
    records.mpiStandard = "3.1";
    records.barrierTimeoutS = 600;
    RankRecord first;
    first.host = "alpha";
    first.processors = 8;
    first.durationMs = 5;
    // Two ranges in the flat form rangesCoverExactly takes: 0 to 6 for the first worker, 6 to 12
    // for the second.
    first.bounds = {"0", "6", "6", "12"};
    // Start and end of the run, then start and end of each worker, all on this rank's own clock.
    // The runs last 100 and 60 us.
    first.runs = {RunTiming{100, 200, {{100, 150}, {110, 200}}},
                  RunTiming{300, 360, {{300, 360}, {300, 330}}}};
    first.barrierLeftUs = {90, 295};
    // Copies the first rank, so whatever is not overwritten below, such as the 8 processors, is
    // the same on both.
    RankRecord second = first;
    second.host = "beta";
    second.durationMs = 6;
    second.bounds = {"12", "18", "18", "24"};
    // On rank 1's clock, the runs last 80 and 90 us, so each rank is the slowest in one of the two
    // runs.
    second.runs = {RunTiming{4010, 4090, {{4010, 4090}, {4010, 4050}}},
                   RunTiming{4210, 4300, {{4220, 4300}, {4210, 4290}}}};
    second.barrierLeftUs = {4000, 4210};
    records.ranks = {first, second};
    // A sample is the rank's own clock reading, then what to add to it to get rank 0's time, then
    // a figure whose half is the uncertainty. Reading 4000 becomes 4000 - 3910 = 90. Rank 0 is the
    // reference, hence its zeros.
    records.clocksBefore = {ClockSample{0, 0, 0}, ClockSample{4000, -3910, 6}};
    records.clocksAfter = {ClockSample{0, 0, 0}, ClockSample{6000, -3920, 4}};
    return records;
}

TEST(ClusterFigures, TheWallIsTheSlowestRankAndTheWorkersFollowInRangeOrder) {
    const ClusterJobRecords records = twoRanks();
    BigInteger total;
    factorial(total, 4);
    const ClusterFigures figures = clusterFigures(records, total, "24");
    EXPECT_TRUE(figures.rangesExact);
    EXPECT_EQ(figures.job.threads, 4u);
    // The job lasts as long as its longest rank, the larger of 5 and 6 ms, whereas the processors
    // of the two hosts are added, 8 + 8.
    EXPECT_EQ(figures.job.durationMs, 6u);
    EXPECT_EQ(figures.processors, 16);
    ASSERT_EQ(figures.runs.size(), 2u);
    EXPECT_EQ(figures.runs[0].wallUs, 100u); // rank 0's 100 over rank 1's 80
    EXPECT_EQ(figures.runs[0].slowestRank, 0u);
    EXPECT_EQ(figures.runs[0].fastestRank, 1u);
    EXPECT_DOUBLE_EQ(figures.runs[0].rankImbalance, 100.0 / 80);
    EXPECT_EQ(figures.runs[1].wallUs, 90u);
    EXPECT_EQ(figures.runs[1].slowestRank, 1u);
    // Both left at 90 on rank 0's clock; then rank 1 at 4210 - 3910 - 10 x 210 / 2000.
    EXPECT_NEAR(figures.runs[0].skewUs, 0, 1e-9);
    // The clock offset is interpolated between the two samples: 4210 becomes 298.95 on rank 0's
    // clock, 3.95 us after rank 0 left at 295. With the first offset alone the skew would come out
    // as 5.
    EXPECT_NEAR(figures.runs[1].skewUs, 4210 - 3910 - 1.05 - 295, 1e-9);
    EXPECT_DOUBLE_EQ(figures.clockUncertaintyUs, 3);

    // Each rank's times are counted from its own start of the run, so clock offsets do not enter
    // the merged timing. The end is the longer of 60 and 90 us.
    const RunTiming& second = figures.job.runTimings[1];
    EXPECT_EQ(second.startUs, 0u);
    EXPECT_EQ(second.endUs, 90u);
    ASSERT_EQ(second.workers.size(), 4u);
    EXPECT_EQ(second.workers[2].startUs, 10u); // rank 1's first worker, from rank 1's start
    EXPECT_EQ(second.workers[3].endUs, 80u);

    ASSERT_EQ(figures.ranks.size(), 2u);
    EXPECT_EQ(figures.ranks[1].permutations, "12");
    // Rank 0 walks 12 permutations in each of two runs, 24 in 100 + 60 us, which is 150000 a
    // second.
    EXPECT_DOUBLE_EQ(static_cast<double>(figures.ranks[0].permutationsPerSecond), 24e6 / 160);
    // The longest worker time over the shortest in each run, then the mean over the runs: 1.8 and
    // 2 give 1.9.
    EXPECT_DOUBLE_EQ(figures.ranks[0].imbalance, (90.0 / 50 + 60.0 / 30) / 2);
    // All 24 permutations over the shortest wall time, the 90 us of the second run.
    EXPECT_DOUBLE_EQ(static_cast<double>(figures.bestPermutationsPerSecond), 24e6 / 90);
    EXPECT_EQ(figures.hosts, (std::vector<std::string>{"alpha", "beta"}));
}

TEST(ClusterFigures, ARankThatRanOtherRangesIsNotExact) {
    ClusterJobRecords records = twoRanks();
    // Leaves index 18 to no worker. Both ranges are well formed on their own and the last still
    // ends at 24, so only the joint between them shows the gap.
    records.ranks[1].bounds = {"12", "18", "19", "24"};
    BigInteger total;
    factorial(total, 4);
    EXPECT_FALSE(clusterFigures(records, total, "24").rangesExact);
}

TEST(ClusterEnvelope, FitsItsSchemaAfterTheRecordsTravelled) {
    ClusterJobRecords records = twoRanks();
    // Each record is replaced by its decoded copy, so the figures, the envelope and the text below
    // are all built from data that went through the encoding.
    for (RankRecord& rank : records.ranks)
        rank = decodeRankRecord(encodeRankRecord(rank)); // what rank 0 receives
    EXPECT_EQ(records.ranks[1].runs[1].workers[0].startUs, 4220u);
    EXPECT_EQ(records.ranks[1].bounds, (std::vector<std::string>{"12", "18", "18", "24"}));
    BigInteger total;
    factorial(total, 4);
    const ClusterFigures figures = clusterFigures(records, total, "24");
    const ResultRecord record =
        makeResultRecord(figures.job, figures.processors, "24", platform::collectMachineInfo());
    // Writing the JSON out and parsing it again checks the document as a reader of the output gets
    // it, not the object in memory.
    const nlohmann::json envelope = nlohmann::json::parse(
        clusterEnvelope(resultJson(record), clusterJson(records, figures)).dump());
    SchemaCheck schemas(testPath("cluster-schemas"));
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // problems found.
    EXPECT_EQ(schemas.problems(envelope, "cluster.schema.json"), std::vector<std::string>{});
    // The result part counts the workers of the whole job, 2 ranks x 2 threads, while the cluster
    // part counts ranks.
    EXPECT_EQ(envelope["result"]["threads"], 4);
    EXPECT_EQ(envelope["cluster"]["ranks"], 2);

    const std::string text = clusterText(records, figures);
    EXPECT_NE(text.find("Cluster: 2 ranks on 2 nodes, 2 threads per rank (4 workers)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Ranges exact: yes"), std::string::npos) << text;
}

} // namespace
