// Real MPI jobs of three ranks on this machine: shared memory between the ranks, the launcher's
// own traffic on loopback, no binding, and every command under a time limit whose expiry ends
// the launcher and its ranks.

#include "platform/tests/TestPaths.h"
#include "report/tests/SchemaCheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The programs, from the command line.
std::string launcher() {
    return testPath("mpiexec");
}
std::string runMpi() {
    return testPath("run-mpi");
}
std::string testRanks() {
    return testPath("test-ranks");
}
std::string quorvexRun() {
    return testPath("run");
}

// What the tests run: three ranks kept on this machine.
std::string mpiexecOfThree() {
    return launcher() + " -n 3 --oversubscribe --bind-to none --mca pml ob1"
                        " --mca btl self,vader --mca oob_tcp_if_include lo";
}

// What one command left behind. The status stays -1 when the pipe could not be opened or the shell
// did not exit normally, so it never looks like success.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    double seconds = 0;
};

// Runs command in the shell, under `timeout`, which ends its whole process group.
Outcome run(const std::string& command, int limitSeconds = 60) {
    // Standard error goes to a file because popen gives only one pipe. The process id in the name
    // keeps test processes that run at the same time apart.
    const std::filesystem::path errFile = std::filesystem::temp_directory_path() /
                                          ("cluster_test_" + std::to_string(::getpid()) + ".err");
    // At the limit the command is asked to terminate, and 5 seconds later it is killed if it is
    // still there.
    const std::string full = "timeout -k 5 " + std::to_string(limitSeconds) + " " + command +
                             " 2>'" + errFile.string() + "'";
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr)
        return outcome;
    char buffer[4096];
    // Reads to the end before pclose, so a command with much output cannot block on a full pipe
    // while this process waits for it to exit.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        outcome.out.append(buffer, got);
    const int status = pclose(pipe);
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    outcome.err.assign(std::istreambuf_iterator<char>(err), {});
    std::filesystem::remove(errFile);
    return outcome;
}

// The permutation count of each worker as the result lists them, in order. The counts are JSON
// strings, and at() throws when a level is missing.
std::vector<std::string> workerSizes(const nlohmann::json& result) {
    std::vector<std::string> sizes;
    for (const auto& thread : result.at("stats").at("threads"))
        sizes.push_back(thread.at("permutations"));
    return sizes;
}

TEST(ClusterJob, ThreeRanksOfTwoThreadsAreTheOneProcessJobOfSix) {
    const Outcome cluster =
        run(mpiexecOfThree() + " " + runMpi() + " --elements 8 --threads 2 --runs 2 --json");
    ASSERT_EQ(cluster.status, 0) << cluster.err;
    const nlohmann::json envelope = nlohmann::json::parse(cluster.out);
    SchemaCheck schemas(testPath("cluster-schemas"));
    EXPECT_EQ(schemas.problems(envelope, "cluster.schema.json"), std::vector<std::string>{});
    const nlohmann::json& result = envelope["result"];
    EXPECT_EQ(envelope["cluster"]["ranks"], 3);
    EXPECT_EQ(envelope["cluster"]["threadsPerRank"], 2);
    EXPECT_EQ(envelope["cluster"]["rangesExact"], true);
    EXPECT_EQ(result["threads"], 6);
    EXPECT_EQ(result["permutations"], "40320");
    EXPECT_EQ(result["stats"]["permutationsMeasured"], "80640");
    for (const auto& runWorkers : result["workers"])
        EXPECT_EQ(runWorkers.size(), 6u);

    const Outcome single = run(quorvexRun() + " --elements 8 --threads 6 --json");
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(workerSizes(result), workerSizes(nlohmann::json::parse(single.out)));

    const Outcome text = run(mpiexecOfThree() + " " + runMpi() + " -n 8 -t 2");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Total Permutations: 40320\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Cluster: 3 ranks on 1 node, 2 threads per rank (6 workers)\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("Ranges exact: yes"), std::string::npos) << text.out;
}

// The same mixed hash as the test program's workers.
std::uint64_t mixed(std::uint64_t x) {
    // Each step can be undone modulo 2^64 (a shifted xor, or a product with an odd constant), so
    // two different keys never get the same hash.
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

TEST(ClusterJob, TheRanksTogetherWalkEveryPermutationOnce) {
    std::vector<std::uint32_t> permutation{0, 1, 2, 3, 4, 5, 6, 7};
    std::uint64_t expectedHash = 0;
    do {
        std::uint64_t key = 0;
        for (const std::uint32_t element : permutation)
            key = key * 131 + element + 1;
        expectedHash += mixed(key);
    } while (std::next_permutation(permutation.begin(), permutation.end()));

    const Outcome outcome =
        run(mpiexecOfThree() + " " + testRanks() + " visits 0 0 -n 8 -t 2 --json");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::istringstream lines(outcome.err);
    std::uint64_t count = 0;
    std::uint64_t hash = 0;
    int ranks = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string word;
        int rank = 0;
        std::uint64_t rankCount = 0;
        std::uint64_t rankHash = 0;
        if (fields >> word >> rank >> rankCount >> rankHash && word == "visited") {
            ++ranks;
            count += rankCount;
            hash += rankHash;
        }
    }
    EXPECT_EQ(ranks, 3) << outcome.err;
    EXPECT_EQ(count, 40320u);
    EXPECT_EQ(hash, expectedHash);
}

// text holds expected, in which each % stands for a host's name (no spaces, no parentheses).
void expectWithHosts(const std::string& text, const std::string& expected) {
    std::string pattern;
    for (const char c : expected) {
        if (c == '%')
            pattern += "[^ ()]+";
        else if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += std::string("\\") + c;
        else
            pattern += c;
    }
    EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << "expected: " << expected << "\n"
                                                              << text;
}

TEST(ClusterJob, ARefusalOnOneRankRefusesEveryRankWithItsMessage) {
    // Two ranks with a thread count, the third with none: only rank 2 refuses.
    const std::string program = runMpi() + " -n 8 ";
    const Outcome outcome =
        run(launcher() +
            " --bind-to none --mca pml ob1 --mca btl self,vader --mca oob_tcp_if_include lo"
            " --oversubscribe -n 2 " +
            program + "-t 2 : -n 1 " + program + "-t 0");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("quorvex-run-mpi: rank 2 ("), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("): Invalid number of threads to use!\n"), std::string::npos)
        << outcome.err;
}

TEST(ClusterJob, AFailingRankEndsTheJobWithItsMessage) {
    struct Row {
        const char* kind;
        int rank;
        const char* expected; // in standard error
    };
    const Row rows[] = {
        {"threads", 1,
         "rank 1 (%): The benchmark did not complete: Could not start a worker thread."},
        {"stall", 2, "rank 2 (%) did not reach the barrier before run 2 within 5 s"},
        {"stall", 0, "rank 0 (%) did not reach the barrier before run 2 within 5 s"},
        {"killed", 1, ""}, // the launcher's own report
        // Never at the start, where the ranks agree on the job: named as at a run's barrier.
        {"late", 2, "rank 2 (%) did not reach the barrier before the start within 5 s"},
        {"late", 0, "rank 0 (%) did not reach the barrier before the start within 5 s"},
        // Stopped before MPI's start-up, which waits for every rank: the others end themselves.
        {"stopped", 1, "not every rank started within 5 s (--barrier-timeout)%"},
    };
    // The timeout also bounds MPI's own start-up, which takes its time on a loaded machine: 5 s
    // leaves the ranks that do start room to, and the failing one still ends the job soon.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.kind << " on rank " << row.rank);
        const Outcome outcome =
            run(mpiexecOfThree() + " " + testRanks() + " " + row.kind + " " +
                    std::to_string(row.rank) + " 1 -n 8 -t 2 -r 3 --barrier-timeout 5",
                60);
        EXPECT_NE(outcome.status, 0);
        EXPECT_LT(outcome.seconds, 40);
        // The host is this machine's, whatever its name: % stands for it.
        const std::string expected = row.expected;
        const auto hole = expected.find('%');
        if (hole != std::string::npos) {
            const auto head = outcome.err.find(expected.substr(0, hole));
            ASSERT_NE(head, std::string::npos) << outcome.err;
            EXPECT_NE(outcome.err.find(expected.substr(hole + 1), head), std::string::npos)
                << outcome.err;
        }
    }
}

TEST(ClusterJob, ARankWhoseAbortGetsNoAnswerEndsItselfSayingSo) {
    // Rank 1 fails with its launcher stopped: MPI_Abort cannot be carried out, and the rank
    // must not wait for it for ever.
    const Outcome outcome = run(
        launcher() + " " + testRanks() + " unanswered 1 1 -n 8 -t 2 -r 3 --barrier-timeout 60", 60);
    EXPECT_NE(outcome.status, 0);
    EXPECT_LT(outcome.seconds, 40); // the rank's 10 s, not the command's limit
    EXPECT_NE(outcome.err.find("rank 1 ("), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("): MPI_Abort did not end this rank within 10 s: ending it\n"),
              std::string::npos)
        << outcome.err;
}

// The launch of three ranks, each with its own arguments (and what goes before the program).
std::string mpiexecOfEach(const std::string (&ranks)[3]) {
    std::string command = launcher() + " --oversubscribe --bind-to none --mca pml ob1"
                                       " --mca btl self,vader --mca oob_tcp_if_include lo";
    for (std::size_t r = 0; r < 3; ++r)
        command += std::string(r == 0 ? "" : " :") + " -n 1 " + ranks[r];
    return command;
}

// Every option that changes what the ranks do or print must be the same on every rank: the
// first rank that differs is named with the option, whatever the option. A thread count says
// which ranks have which and where it came from.
TEST(ClusterJob, RanksThatDifferInAnyOptionOfTheJobAreRefusedByName) {
    const std::string job = runMpi() + " -n 8 -t 2 -r 2 ";
    const struct Row {
        const char* name;
        std::string ranks[3];
        const char* expected; // % stands for a host
    } rows[] = {
        {"N",
         {job, job, job + "-n 9"},
         "rank 2 (%) differs from rank 0 in -n: 9 there, 8 on rank 0; start every rank with the "
         "same arguments"},
        {"runs",
         {job, job + "-r 3", job},
         "rank 1 (%) differs from rank 0 in -r: 3 there, 2 on rank 0"},
        {"warm-ups",
         {job, job + "--warmup 1", job},
         "rank 1 (%) differs from rank 0 in --warmup: 1 there, 0 on rank 0"},
        {"json",
         {job, job, job + "--json"},
         "rank 2 (%) differs from rank 0 in --json: given there, not given on rank 0"},
        {"details",
         {job + "--details", job + "--details", job},
         "rank 2 (%) differs from rank 0 in --details: not given there, given on rank 0"},
        {"save",
         {job, job + "--save", job},
         "rank 1 (%) differs from rank 0 in --save: given there, not given on rank 0"},
        {"label",
         {job + "--save --label a", job + "--save --label b", job + "--save --label a"},
         "rank 1 (%) differs from rank 0 in --label: \"b\" there, \"a\" on rank 0"},
        {"barrier timeout",
         {job, job, job + "--barrier-timeout 30"},
         "rank 2 (%) differs from rank 0 in --barrier-timeout: 30 there, 600 on rank 0"},
        {"export",
         {job, job + "--export-csv /nonexistent/runs.csv", job},
         "rank 1 (%) differs from rank 0 in --export-csv: \"/nonexistent/runs.csv\" there, none "
         "on rank 0"},
        {"html page",
         {job + "--export-html /nonexistent/job.html", job, job},
         "rank 1 (%) differs from rank 0 in --export-html: none there, \"/nonexistent/job.html\" "
         "on rank 0"},
        {"threads",
         {job, runMpi() + " -n 8 -t 3 -r 2", job},
         "the ranks' thread counts differ: 2 from --threads on rank 0 (%), rank 2 (%); 3 from "
         "--threads on rank 1 (%): give every rank the same --threads"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = run(mpiexecOfEach(row.ranks), 30);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        expectWithHosts(outcome.err, row.expected);
    }
}

// Ranks that differ only in their processor count, with no --threads: told where the counts came
// from, and what to do.
TEST(ClusterJob, RanksThatDifferOnlyInProcessorCountAreToldToGiveThreads) {
    if (run("taskset -c 0,1 true").status != 0)
        GTEST_SKIP() << "taskset cannot give a rank two processors here";
    const std::string job = runMpi() + " -n 8 -r 2";
    const std::string ranks[3] = {"taskset -c 0 " + job, "taskset -c 0,1 " + job,
                                  "taskset -c 0 " + job};
    const Outcome outcome = run(mpiexecOfEach(ranks), 30);
    EXPECT_EQ(outcome.status, 2);
    expectWithHosts(outcome.err, "the ranks' thread counts differ: 1 from the processor count on "
                                 "rank 0 (%), rank 2 (%); 2 from the processor count on rank 1 "
                                 "(%): give --threads");
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own for a history, removed at the end.
class TemporaryFolder {
public:
    TemporaryFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("cluster_history_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

TEST(ClusterJob, ASavedJobIsReadByTheRunnersHistoryWithItsClusterPart) {
    const TemporaryFolder folder;
    const std::string history = folder.file("history.sqlite");
    const std::string inHistory = "env QUORVEX_HISTORY='" + history + "' ";
    const Outcome saved =
        run(inHistory + mpiexecOfThree() + " " + runMpi() + " -n 8 -t 2 -r 2 --json --save " +
            "--label nodes --export-markdown '" + folder.file("cluster.md") + "'");
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_NE(saved.err.find("quorvex-run-mpi: saved as result 1 in \"" + history + "\"\n"),
              std::string::npos)
        << saved.err;

    // What --show --json gives back: the envelope's result and, last, its cluster member.
    const auto envelope = nlohmann::ordered_json::parse(saved.out);
    nlohmann::ordered_json expected = envelope["result"];
    expected["cluster"] = envelope["cluster"];
    const Outcome shown = run(inHistory + quorvexRun() + " --show nodes --json");
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, expected.dump() + "\n");

    const Outcome listed = run(inHistory + quorvexRun() + " --history --json");
    ASSERT_EQ(listed.status, 0) << listed.err;
    const nlohmann::json entry = nlohmann::json::parse(listed.out).at(0);
    EXPECT_EQ(entry["id"], 1);
    EXPECT_EQ(entry["label"], "nodes");
    EXPECT_EQ(entry["n"], 8);
    EXPECT_EQ(entry["threads"], 6);
    EXPECT_EQ(entry["runs"], 2);
    EXPECT_EQ(entry["medianUs"], envelope["result"]["stats"]["runTimeUs"]["median"]);

    const Outcome text = run(inHistory + quorvexRun() + " --show 1 --export-markdown '" +
                             folder.file("shown.md") + "'");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(text.out.starts_with("N: 8,\nNumber of Threads: 6,\n")) << text.out;
    EXPECT_EQ(fileText(folder.file("cluster.md")), fileText(folder.file("shown.md")));
    EXPECT_EQ(run(inHistory + quorvexRun() + " --compare 1 nodes").status, 0);
    // The text shows the summary and the cluster table again, as quorvex-run-mpi prints them.
    EXPECT_NE(text.out.find("\nSummary: median "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nCluster: 3 ranks on 1 node, 2 threads per rank (6 workers)\n"),
              std::string::npos)
        << text.out;
    // The saved form is a result with its cluster member, as the result's schema has it.
    SchemaCheck schemas(testPath("cluster-schemas"));
    EXPECT_EQ(schemas.problems(nlohmann::json::parse(shown.out), "../report/result.schema.json"),
              std::vector<std::string>{});

    // The envelope file and the saved job are one result: compared, said; gated, refused.
    const std::string file = folder.file("envelope.json");
    std::ofstream(file) << saved.out;
    const Outcome same = run(inHistory + quorvexRun() + " --compare '" + file + "' 1");
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("Warning: B is the same result as A\n"), std::string::npos) << same.out;
    EXPECT_EQ(
        run(inHistory + quorvexRun() + " --compare '" + file + "' 1 --fail-if-slower 5").status, 2);
    const Outcome baseline =
        run(inHistory + mpiexecOfThree() + " " + runMpi() + " -n 8 -t 2 --baseline 1");
    EXPECT_EQ(baseline.status, 2);
    EXPECT_NE(baseline.err.find("quorvex-run-mpi: --baseline compares a job of one machine: save "
                                "the cluster job with --save and compare it with quorvex-run "
                                "--compare\n"),
              std::string::npos)
        << baseline.err;
}

TEST(ClusterJob, ASaveThatFailsStillPrintsTheResultThenFails) {
    const TemporaryFolder folder;
    const std::string notHistory = folder.file("runs.csv");
    std::ofstream(notHistory) << "run,time_us\n1,20\n";
    const Outcome outcome = run("env QUORVEX_HISTORY='" + notHistory + "' " + mpiexecOfThree() +
                                " " + runMpi() + " -n 8 -t 2 --save");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.out.starts_with("N: 8,\n")) << outcome.out;
    EXPECT_NE(outcome.err.find("quorvex-run-mpi: the history \"" + notHistory +
                               "\" is not a history (not an SQLite database); it was left as it "
                               "is\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(fileText(notHistory), "run,time_us\n1,20\n");

    const Outcome command = run(mpiexecOfThree() + " " + runMpi() + " --history");
    EXPECT_EQ(command.status, 2);
    EXPECT_EQ(command.out, "");
    EXPECT_NE(command.err.find("quorvex-run-mpi: --history, --show, --compare and --forget run "
                               "no job: use quorvex-run for them\n"),
              std::string::npos)
        << command.err;
}

TEST(ClusterJob, VersionAndHelpAnswerOnRankZeroAloneWithoutAJob) {
    const Outcome version = run(launcher() + " " + runMpi() + " --version");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("quorvex-run-mpi ") + QUORVEX_VERSION + "\n");
    // Started without a launcher, as a packager or a user checks the program.
    const Outcome alone = run(runMpi() + " --version");
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, version.out);
    const Outcome help = run(launcher() + " " + runMpi() + " --help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_TRUE(help.out.starts_with("Usage: mpiexec [MPI options] quorvex-run-mpi")) << help.out;
    EXPECT_EQ(help.out.find("Usage:", 1), std::string::npos) << "printed by one rank only";
}

TEST(ClusterJob, AProgramStartedByAnotherMpisLauncherRefuses) {
    // Another launcher's count in the environment, and a world of one: what such a start gives.
    const Outcome outcome = run(std::string("env PMI_SIZE=3 ") + runMpi() + " -n 8 -t 2");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              "quorvex-run-mpi: the launcher started 3 processes (PMI_SIZE=3), but this one sees "
              "an MPI world of 1: it was built against another MPI than the launcher's. Start it "
              "with the mpiexec of the MPI it was built with.\n");
}

} // namespace
