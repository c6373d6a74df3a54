/*
 * Runs the runner's command inside the test process and checks its exit status, both output
 * streams and the files it leaves, for saved results, comparisons, exports and the slowdown gate.
 * A test first points QUORVEX_HISTORY at a fresh folder, then issues run() calls that share the
 * one database there, so the ids it expects depend on the order of its earlier saves. Where a
 * verdict needs known timings, a real job's JSON is written to a file with its run times replaced,
 * and the command reads that file as one side. Reports meant for other programs are also parsed
 * and held against the JSON schemas.
 */
#include "runner/tests/RunInProcess.h"

#include "platform/tests/TestPaths.h"
#include "report/tests/SchemaCheck.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Binary mode and stream-buffer iterators keep every byte, line ends included, so two files can be
// compared exactly. A file that cannot be opened gives an empty text, not an error, so the status
// of the command that writes a file is checked before its text.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test's history in a folder of its own, named by QUORVEX_HISTORY as long as it lives: the
// user's own history is never touched.
class TemporaryHistory {
public:
    // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable
    // string and not a literal. Only the folder is created here: the database file does not exist
    // until a command makes it, which lets tests check that nothing was stored. The variable
    // belongs to the whole process, so only one of these objects may be alive at a time.
    TemporaryHistory() {
        std::string pattern = (fs::temp_directory_path() / "quorvex-run-history-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        path_ = (folder_ / "history.sqlite").string();
        ::setenv("QUORVEX_HISTORY", path_.c_str(), 1);
    }
    ~TemporaryHistory() {
        ::unsetenv("QUORVEX_HISTORY");
        // Takes the database and whatever a test wrote through file() with it, so tests need no
        // clean-up of their own.
        fs::remove_all(folder_);
    }
    const std::string& path() const { return path_; }
    // Only builds the path and creates nothing, so a name with a folder in it, such as
    // "missing/folder.md", points to a place that cannot be written.
    std::string file(const std::string& name) const { return (folder_ / name).string(); }

private:
    fs::path folder_;
    std::string path_;
};

// The steps build on each other: the labelled save becomes result 1 and the unlabelled one result
// 2, and the later steps refer to them by these ids, by the label or by a file. Forgetting comes
// last because it removes the baseline used before it.
TEST(RunnerHistory, SavesShowsListsComparesAndForgets) {
    TemporaryHistory history;
    const std::string where = " in \"" + history.path() + "\"\n";

    // Nothing is stored unless asked, not even by listing.
    EXPECT_EQ(run({"-n", "6", "-t", "2"}).status, runnerSucceeded);
    // Listing before the first save has to report an empty history without creating the database,
    // hence the check that the file is still absent.
    const Outcome empty = run({"--history"});
    EXPECT_EQ(empty.out, "No saved results in \"" + history.path() + "\".\n");
    EXPECT_FALSE(fs::exists(history.path()));

    // The note about the save goes to standard error, so standard output stays pure JSON that can
    // be parsed below and compared with what --show prints.
    const Outcome first =
        run({"-n", "7", "-t", "2", "-r", "3", "--json", "--save", "--label", "before"});
    ASSERT_EQ(first.status, runnerSucceeded) << first.err;
    EXPECT_EQ(first.err, "quorvex-run: saved as result 1" + where);
    // One thread against two in the first job gives the comparison further down a difference to
    // warn about.
    const Outcome second = run({"-n", "7", "-t", "1", "-r", "3", "--details", "--save"});
    ASSERT_EQ(second.status, runnerSucceeded) << second.err;
    EXPECT_EQ(second.err, "quorvex-run: saved as result 2" + where);

    // Shown as it was printed: the JSON byte for byte, the texts rebuilt from it.
    EXPECT_EQ(run({"--show", "before", "--json"}).out, first.out);
    EXPECT_EQ(run({"--show", "2", "--details"}).out, second.out);
    // Without --details: up to the summary line, and the warning that ends the details.
    const std::size_t warning = second.out.rfind("\nWarning: ");
    // Builds the plain report from the detailed one. The + 1 keeps the line feed that ends the
    // summary and drops the blank line after it; the other + 1 skips the line feed before the
    // warning. For instance "S\n\nD\nWarning: w\n" becomes "S\nWarning: w\n".
    EXPECT_EQ(run({"--show", "2"}).out,
              second.out.substr(0, second.out.find("\n\n") + 1) +
                  (warning == std::string::npos ? "" : second.out.substr(warning + 1)));

    const json listed = json::parse(run({"--history", "--json"}).out);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["id"], 2); // newest first
    EXPECT_EQ(listed[0]["label"], nullptr);
    EXPECT_EQ(listed[1]["id"], 1);
    EXPECT_EQ(listed[1]["label"], "before");
    EXPECT_EQ(listed[1]["n"], 7);
    EXPECT_EQ(listed[1]["medianUs"], json::parse(first.out)["stats"]["runTimeUs"]["median"]);
    const Outcome text = run({"--history"});
    EXPECT_TRUE(
        text.out.starts_with("Saved results in \"" + history.path() + "\", newest first:\n  id  "))
        << text.out;
    EXPECT_NE(text.out.find("\n  2 "), std::string::npos);
    EXPECT_LT(text.out.find("\n  2 "), text.out.find("\n  1 "));

    // A side may be an id, a label or a file of --json.
    const std::string file = history.file("first.json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next command reads it.
    std::ofstream(file) << first.out;
    const Outcome compared = run({"--compare", file, "2"});
    ASSERT_EQ(compared.status, runnerSucceeded) << compared.err;
    EXPECT_TRUE(compared.out.starts_with("Run times, B against A:\n")) << compared.out;
    EXPECT_NE(compared.out.find("Warning: the two differ in threads: 2 against 1\n"),
              std::string::npos)
        << compared.out;
    const json comparison = json::parse(run({"--compare", "before", "2", "--json"}).out);
    std::vector<std::string> keys;
    // The library keeps an object's members sorted by key, so the expected list is alphabetical
    // and says nothing about the order in which the command prints them.
    for (const auto& [key, value] : comparison.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"baseline", "changeInterval95", "contender", "exactTest",
                                        "jobDifferences", "medianChange", "pValue", "sameResult",
                                        "significant", "uStatistic", "warnings"}));
    EXPECT_EQ(comparison["baseline"]["id"], 1);
    EXPECT_EQ(comparison["baseline"]["runs"], 3);

    const Outcome forgotten = run({"--forget", "1"});
    EXPECT_EQ(forgotten.status, runnerSucceeded);
    EXPECT_EQ(forgotten.err, "quorvex-run: forgot result 1\n");
    // A label goes with its result: after forgetting id 1, "before" finds nothing. A well-formed
    // command that names a missing result counts as a failed job, not as refused input.
    const Outcome gone = run({"--show", "before"});
    EXPECT_EQ(gone.status, runnerJobFailed);
    EXPECT_EQ(gone.err, "quorvex-run: no saved result has the id or label \"before\" in the "
                        "history \"" +
                            history.path() + "\"\n");
    EXPECT_EQ(run({"--forget", "1"}).err, "quorvex-run: no saved result has the id 1 in the "
                                          "history \"" +
                                              history.path() + "\"\n");
}

// The views own no text, so whatever they point to has to outlive the table. String literals do,
// and label101 is defined above the table in the same file, so it is already built when the
// table's row takes a view of it.
struct RefusedRow {
    const char* name;
    std::vector<std::string_view> arguments;
    const char* error;
};

// A label one character longer than --save keeps, that character taking two bytes.
const std::string label101 = "\u00e9" + std::string(100, 'x');

// clang-format off
const RefusedRow refusedRows[] = {
    {"a command with a job",     {"--history", "-n", "5"},          "quorvex-run: --history runs no job: --elements cannot be used with it\nTry 'quorvex-run --help'.\n"},
    {"a command saves nothing",  {"--show", "1", "--save"},         "quorvex-run: --show runs no job: --save cannot be used with it\nTry 'quorvex-run --help'.\n"},
    {"two commands",             {"--forget", "3", "--history"},    "quorvex-run: --history and --forget cannot be used together\nTry 'quorvex-run --help'.\n"},
    {"a label without a save",   {"-n", "5", "--label", "x"},       "quorvex-run: --label needs --save\nTry 'quorvex-run --help'.\n"},
    {"a sweep is not saved",     {"-n", "5", "--sweep", "--save"},  "quorvex-run: --save stores one job's result, not a sweep\nTry 'quorvex-run --help'.\n"},
    {"one side to compare",      {"--compare", "1"},                "quorvex-run: --compare needs two results, A and B\nTry 'quorvex-run --help'.\n"},
    {"a missing label",          {"-n", "5", "--save", "--label"},  "quorvex-run: --label needs a value\nTry 'quorvex-run --help'.\n"},
    {"nothing to export",        {"--history", "--export-markdown", "f.md"}, "quorvex-run: --history and --export-markdown cannot be used together\nTry 'quorvex-run --help'.\n"},
    {"forget takes ids only",    {"--forget", "before"},            "quorvex-run: --forget: \"before\" is not an id\n"},
    {"a gate needs a comparison", {"-n", "5", "--fail-if-slower", "5"}, "quorvex-run: --fail-if-slower needs --baseline or --compare\nTry 'quorvex-run --help'.\n"},
    {"a gate needs a percentage", {"--compare", "1", "2", "--fail-if-slower", "five"}, "quorvex-run: --fail-if-slower: \"five\" is not a percentage (a number from 0 up, such as 5 or 2.5)\nTry 'quorvex-run --help'.\n"},
    {"no negative percentage",   {"--compare", "1", "2", "--fail-if-slower=-1"}, "quorvex-run: --fail-if-slower: \"-1\" is not a percentage (a number from 0 up, such as 5 or 2.5)\nTry 'quorvex-run --help'.\n"},
    {"allowing needs a gate",    {"--compare", "1", "2", "--allow-different"}, "quorvex-run: --allow-different needs --fail-if-slower\nTry 'quorvex-run --help'.\n"},
    {"a baseline needs a job",   {"--compare", "1", "2", "--baseline", "1"}, "quorvex-run: --compare runs no job: --baseline cannot be used with it\nTry 'quorvex-run --help'.\n"},
    {"no baseline for a sweep",  {"-n", "5", "--sweep", "--baseline", "1"}, "quorvex-run: --baseline compares one job's result, not a sweep\nTry 'quorvex-run --help'.\n"},
    {"one comparison a page",    {"--compare", "1", "2", "3", "--export-html", "c.html"}, "quorvex-run: --export-html shows one comparison: give --compare two results\nTry 'quorvex-run --help'.\n"},
    {"a label of 101 characters", {"-n", "5", "--save", "--label", std::string_view(label101)}, "quorvex-run: --label: a label has at most 100 characters; this one has 101\nTry 'quorvex-run --help'.\n"},
};
// clang-format on

TEST(RunnerHistory, RefusesOptionsThatDoNotGoTogether) {
    // One history serves every row, so the single check after the loop shows that none of the
    // refused commands created the database.
    TemporaryHistory history;
    for (const RefusedRow& row : refusedRows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = run(row.arguments);
        EXPECT_EQ(outcome.status, runnerInputRefused);
        EXPECT_EQ(outcome.err, row.error);
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_FALSE(fs::exists(history.path()));
}

TEST(RunnerHistory, ASaveThatFailsStillPrintsTheResultThenFails) {
    TemporaryHistory history;
    // Puts a small CSV text where the database should be, so that opening it as a history fails
    // although the job itself succeeds.
    std::ofstream(history.path()) << "run,time_us\n1,20\n";
    const Outcome outcome = run({"-n", "6", "-t", "2", "--save"});
    EXPECT_EQ(outcome.status, runnerJobFailed);
    EXPECT_TRUE(outcome.out.starts_with("N: 6,\n")) << outcome.out;
    EXPECT_EQ(outcome.err, "quorvex-run: the history \"" + history.path() +
                               "\" is not a history (not an SQLite database); it was left as it "
                               "is\n");
    // The refused file may be a user's own data under a mistaken path, so its content has to
    // survive byte for byte.
    EXPECT_EQ(fileText(history.path()), "run,time_us\n1,20\n");
}

// Damage in the results' JSON, which the listing's rows do not hold, is told by --history too,
// as by every other command.
TEST(RunnerHistory, ListingADamagedHistorySaysSo) {
    TemporaryHistory history;
    ASSERT_EQ(run({"-n", "6", "-t", "2", "--save"}).status, runnerSucceeded);
    {
        // Page 4 of 4096 bytes is the JSON table's, as the layout makes a new file: its kind
        // of page overwritten.
        std::fstream file(history.path(), std::ios::in | std::ios::out | std::ios::binary);
        // SQLite counts pages from 1, so page 4 starts at byte 3 * 4096 = 12288. Opening for both
        // reading and writing keeps the rest of the file, where writing alone would empty it. The
        // enclosing block closes the stream, so the changed byte is on disk before the commands
        // below open the database.
        file.seekp(3 * 4096);
        file.put('\x77');
    }
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{"--history"}, {"--history", "--json"}, {"--show", "1"}}) {
        const Outcome listed = run(arguments);
        EXPECT_EQ(listed.status, runnerJobFailed) << arguments.back();
        // A damaged history must not leave part of a listing on standard output, where a script
        // could take it for the whole.
        EXPECT_EQ(listed.out, "");
        EXPECT_TRUE(listed.err.starts_with("quorvex-run: the history \"" + history.path() +
                                           "\" is damaged ("))
            << listed.err;
    }
}

// The first lines of a file, up to count of them.
std::vector<std::string> firstLines(const std::string& path, std::size_t count) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    // The count is tested before getline, so no line beyond the limit is read. A shorter file
    // gives fewer lines, so a caller that indexes [2] relies on the export having at least three.
    for (std::string line; lines.size() < count && std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(RunnerHistory, ExportsResultsSweepsAndComparisonsAsMarkdown) {
    TemporaryHistory history;
    const std::string result = history.file("result.md");
    ASSERT_EQ(run({"-n", "6", "-t", "2", "-r", "2", "--save", "--export-markdown", result}).status,
              runnerSucceeded);
    EXPECT_EQ(firstLines(result, 2),
              (std::vector<std::string>{"| N | Threads | Runs | Warm-ups | Median [ms] | Mean "
                                        "[ms] | Std. dev. [ms] | Min [ms] | Max [ms] | "
                                        "Permutations/s |",
                                        "|:---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"}));
    const std::string shown = history.file("shown.md");
    ASSERT_EQ(run({"--show", "1", "--export-markdown", shown}).status, runnerSucceeded);
    // The export made from the stored result has to equal the one made as the job ended, so saving
    // may lose nothing that the table shows.
    EXPECT_EQ(fileText(shown), fileText(result));

    const std::string sweep = history.file("sweep.md");
    ASSERT_EQ(run({"-n", "6", "-t", "2", "--sweep", "--export-markdown", sweep}).status,
              runnerSucceeded);
    // Index 2 is the third line: in this export the table's head comes after two other lines.
    EXPECT_EQ(firstLines(sweep, 4)[2], "| threads | median run (ms) | speedup | efficiency | "
                                       "permutations/s |");

    const std::string compared = history.file("compare.md");
    ASSERT_EQ(run({"--compare", "1", "1", "--export-markdown", compared}).status, runnerSucceeded);
    // The 13 characters are exactly the length of the expected start; the timings after it differ
    // from run to run. Comparing result 1 with itself is allowed here because no gate is set.
    EXPECT_EQ(firstLines(compared, 3)[2].substr(0, 13), "| A: 1 | 2 | ");

    const Outcome unwritable =
        run({"-n", "5", "--export-markdown", history.file("missing/folder.md")});
    EXPECT_EQ(unwritable.status, runnerJobFailed);
    EXPECT_EQ(unwritable.err, "quorvex-run: could not write the Markdown file \"" +
                                  history.file("missing/folder.md") +
                                  "\": No such file or directory\n");
}

// A result written by --json with the given run times and N: what a comparison reads of it.
std::string resultFile(const TemporaryHistory& history, const std::string& name,
                       const std::vector<std::uint64_t>& timesUs, int n = 6) {
    // The real job is run once, at the first call, and copied for each later file. It has seven
    // runs because the loop overwrites runs by position: fewer times would leave real timings in
    // the rest, and more would add entries holding nothing but a time. Only N and these times
    // change, so other members, such as the permutation count, stay those of the real job with N
    // 6.
    static const json real = json::parse(run({"-n", "6", "-t", "1", "-r", "7", "--json"}).out);
    json result = real;
    result["n"] = n;
    for (std::size_t r = 0; r < timesUs.size(); ++r)
        result["runs"][r]["timeUs"] = timesUs[r];
    const std::string path = history.file(name);
    std::ofstream(path) << result.dump();
    return path;
}

// Scales seven fixed times and drops the fraction. Their median is 1002, so a factor of 1.3 gives
// 1302.6, cut to 1302, which is 29.9% more; 1.05 gives 1052, or 5.0% more. The expected messages
// depend on these exact values.
std::vector<std::uint64_t> times(double factor) {
    std::vector<std::uint64_t> scaled;
    for (const double t : {1000, 1004, 998, 1010, 1002, 997, 1006})
        scaled.push_back(static_cast<std::uint64_t>(t * factor));
    return scaled;
}

TEST(RunnerGate, FailsASlowdownBeyondTheNoiseAndThePercentAllowed) {
    TemporaryHistory history;
    const std::string a = resultFile(history, "a.json", times(1));
    const std::string slower = resultFile(history, "slower.json", times(1.3));
    const std::string little = resultFile(history, "little.json", times(1.05));
    // These times lie within the range of the baseline's and their median is 1001 against 1002, so
    // there is no slowdown to find.
    const std::string noise =
        resultFile(history, "noise.json", {1003, 999, 1008, 1001, 996, 1005, 1000});

    // The fastest slowed run, 1296, is above the slowest baseline run, 1010, so the two sets do
    // not overlap. Of the C(14,7) = 3432 ways to split fourteen times into two sevens, two are
    // that extreme, and 2 / 3432 rounds to the p of 0.0006 below.
    const Outcome failed = run({"--compare", a, slower, "--fail-if-slower", "20"});
    EXPECT_EQ(failed.status, runnerSlowerThanBaseline);
    EXPECT_EQ(failed.err, "quorvex-run: slower than the baseline: +29.9% [+29.2% \u2026 "
                          "+30.8%], p = 0.0006, more than the 20% allowed\n");
    EXPECT_TRUE(failed.out.starts_with("Run times, B against A:\n")) << failed.out;
    // The two pass for different reasons: "little" is clearly slower, but by 5%, under the 20%
    // allowed, while "noise" is not slower at all.
    for (const std::string& passing : {little, noise}) {
        SCOPED_TRACE(passing);
        const Outcome passed = run({"--compare", a, passing, "--fail-if-slower", "20"});
        EXPECT_EQ(passed.status, runnerSucceeded);
        EXPECT_EQ(passed.err, "");
    }
    // The same 5% slowdown fails once only 2.5% is allowed, and the limit may be written with a
    // percent sign.
    EXPECT_EQ(run({"--compare", a, little, "--fail-if-slower", "2.5%"}).status,
              runnerSlowerThanBaseline);
    // The comparison's page shows the verdict, failed or passed.
    const std::string page = history.file("gate.html");
    // The page has to be written even though the command ends with the failing status, since it is
    // then that someone will want to read it.
    EXPECT_EQ(run({"--compare", a, slower, "--fail-if-slower", "20", "--export-html", page}).status,
              runnerSlowerThanBaseline);
    EXPECT_NE(fileText(page).find("failed: slower than the baseline: +29.9% [+29.2% \u2026 "
                                  "+30.8%], p = 0.0006, more than the 20% allowed"),
              std::string::npos);
    EXPECT_EQ(run({"--compare", a, little, "--fail-if-slower", "20", "--export-html", page}).status,
              runnerSucceeded);
    EXPECT_NE(fileText(page).find("passed: not slower than the baseline beyond the noise by more "
                                  "than the 20% allowed"),
              std::string::npos);

    // Many sides: one fails, so the command fails, naming it; the JSON is an array.
    SchemaCheck schemas(testPath("report-schemas"));
    // The first side is the baseline and the array follows the order of the others, so element 0
    // is "little" and element 1 is "slower".
    const Outcome many = run({"--compare", a, little, slower, "--fail-if-slower", "20", "--json"});
    EXPECT_EQ(many.status, runnerSlowerThanBaseline);
    EXPECT_EQ(many.err, "quorvex-run: " + slower +
                            " is slower than the baseline: +29.9% [+29.2% "
                            "\u2026 +30.8%], p = 0.0006, more than the 20% allowed\n");
    const json array = json::parse(many.out);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[1]["gate"]["failed"], true);
    EXPECT_EQ(array[0]["gate"]["failed"], false);
    EXPECT_EQ(schemas.problems(array, "comparisons.schema.json"), std::vector<std::string>{});
    // Without --fail-if-slower a slower side is only reported, and the status stays a success.
    const Outcome table = run({"--compare", a, little, slower});
    EXPECT_EQ(table.status, runnerSucceeded);
    EXPECT_TRUE(table.out.starts_with("Run times against A")) << table.out;
    // With just two sides the JSON is a single object, not an array of one, and has a schema of
    // its own.
    EXPECT_EQ(schemas.problems(json::parse(run({"--compare", a, slower, "--json"}).out),
                               "comparison.schema.json"),
              std::vector<std::string>{});
}

// A plain report says what matters: the summary line, and the warning without --details.
TEST(RunnerGate, ThePlainReportHasTheSummaryAndTheWarning) {
    TemporaryHistory history;
    // Six runs of 1000 and one of 3000 microseconds have a median of 1000 and a spread of 2000,
    // the 200.0% in the warning. The rate comes from the mean and not the median: 9000 / 7 is
    // about 1286 microseconds, and 720 permutations in that time make 560 k a second.
    const std::string busy =
        resultFile(history, "busy.json", {1000, 1000, 1000, 1000, 1000, 1000, 3000});
    const Outcome shown = run({"--show", busy});
    ASSERT_EQ(shown.status, runnerSucceeded) << shown.err;
    EXPECT_NE(shown.out.find("\nTotal Permutations: 720\nSummary: median 1.000 ms, range 1.000 "
                             "to 3.000 ms, 7 runs; 560 k permutations/s\nWarning: the run times "
                             "vary by 200.0% of their median (more than 5.0%) and run 7 is an "
                             "outlier: the machine was busy."),
              std::string::npos)
        << shown.out;
}

TEST(RunnerGate, RefusesUnlikeJobsAndAResultAgainstItselfUnlessAllowed) {
    TemporaryHistory history;
    const std::string a = resultFile(history, "a.json", times(1));
    const std::string other = resultFile(history, "other.json", times(10), 7);
    const Outcome unlike = run({"--compare", a, other, "--fail-if-slower", "5"});
    EXPECT_EQ(unlike.status, runnerInputRefused);
    EXPECT_EQ(unlike.err, "quorvex-run: --fail-if-slower compares like with like: " + a + " and " +
                              other +
                              " differ in N (6 against 7); give --allow-different to "
                              "compare them all the same\n");
    // The refusal comes before the comparison is printed, so standard output stays empty.
    EXPECT_EQ(unlike.out, "");
    const Outcome allowed =
        run({"--compare", a, other, "--fail-if-slower", "5", "--allow-different"});
    // --allow-different lifts only the refusal. The gate still judges the times, and ten times the
    // baseline's is far beyond 5%.
    EXPECT_EQ(allowed.status, runnerSlowerThanBaseline);
    EXPECT_NE(allowed.out.find("Warning: the two differ in N: 6 against 7\n"), std::string::npos);

    const Outcome itself = run({"--compare", a, a, "--fail-if-slower", "5"});
    EXPECT_EQ(itself.status, runnerInputRefused);
    EXPECT_EQ(itself.err, "quorvex-run: --fail-if-slower compares like with like: " + a +
                              " is the same result as " + a +
                              "; give --allow-different to compare them all the same\n");
    // Without a gate the comparison is made, and says so.
    const Outcome said = run({"--compare", a, a});
    EXPECT_EQ(said.status, runnerSucceeded);
    EXPECT_NE(said.out.find("Warning: B is the same result as A\n"), std::string::npos);
}

TEST(RunnerGate, AJobAgainstABaselineIsComparedThenSaved) {
    TemporaryHistory history;
    const std::string where = " in \"" + history.path() + "\"\n";
    ASSERT_EQ(run({"-n", "6", "-t", "1", "-r", "3", "--save", "--label", "base"}).status,
              runnerSucceeded);
    // The new job is saved under the very label that names its baseline, so the label has to be
    // looked up before the save, or the job would be compared with itself. The limit of 100000%
    // means about a thousand times slower, which keeps ordinary timing noise from failing the
    // test.
    const Outcome job = run({"-n", "6", "-t", "1", "-r", "3", "--baseline", "base",
                             "--fail-if-slower", "100000", "--save", "--label", "base"});
    EXPECT_EQ(job.status, runnerSucceeded) << job.err;
    EXPECT_EQ(job.err, "quorvex-run: saved as result 2" + where);
    EXPECT_TRUE(job.out.starts_with("N: 6,\n")) << job.out;
    EXPECT_NE(job.out.find("\n\nRun times, B against A:\n"), std::string::npos) << job.out;
    EXPECT_NE(job.out.find("  A  1 \"base\""), std::string::npos) << job.out;
    EXPECT_NE(job.out.find("  B  this job"), std::string::npos) << job.out;

    // Another N is refused before the job runs, and nothing is saved.
    const Outcome other =
        run({"-n", "7", "-t", "1", "--baseline", "base", "--fail-if-slower", "5", "--save"});
    EXPECT_EQ(other.status, runnerInputRefused);
    // Two results now carry the label "base", and the message names result 2: a label shared by
    // several results stands for the latest.
    EXPECT_EQ(other.err, "quorvex-run: --fail-if-slower compares like with like: the baseline "
                         "2 \"base\" and this job differ in N (6 against 7); give "
                         "--allow-different to compare them all the same\n");
    EXPECT_EQ(other.out, "");
    // A baseline that does not exist is a failed job, unlike the refusal of an unlike one above.
    EXPECT_EQ(run({"-n", "6", "-t", "1", "--baseline", "nothing"}).status, runnerJobFailed);

    // With --json: the result's line, then the comparison's; both fit their schemas.
    const Outcome lines = run({"-n", "6", "-t", "1", "-r", "3", "--baseline", "1", "--json"});
    ASSERT_EQ(lines.status, runnerSucceeded) << lines.err;
    // The first line feed ends the result's line and the rest is the comparison. The line feed
    // left at its end is white space, which the parser accepts.
    const std::size_t end = lines.out.find('\n');
    SchemaCheck schemas(testPath("report-schemas"));
    EXPECT_EQ(schemas.problems(json::parse(lines.out.substr(0, end)), "result.schema.json"),
              std::vector<std::string>{});
    EXPECT_EQ(schemas.problems(json::parse(lines.out.substr(end + 1)), "comparison.schema.json"),
              std::vector<std::string>{});
    EXPECT_EQ(
        schemas.problems(json::parse(run({"--history", "--json"}).out), "history.schema.json"),
        std::vector<std::string>{});
}

// A cluster job's envelope as quorvex-run-mpi --json writes it, of a real job's result.
json clusterEnvelope() {
    // This call has to come before the local variable named run further down, which hides the
    // function for the rest of the body. Two threads and two runs match the two ranks of one
    // thread and the two run entries described below.
    json result = json::parse(run({"-n", "6", "-t", "2", "-r", "2", "--json"}).out);
    // A template for one rank, completed with its number in the loop. Each of the two ranks has
    // half of 6! = 720 permutations, written as a string as the reports write N!.
    json rank = {{"host", "node1"}, {"processors", 8},       {"cpuModel", "CPU"},
                 {"durationMs", 1}, {"permutations", "360"}, {"permutationsPerSecond", 1.5e8},
                 {"imbalance", 1.0}};
    // The figures agree with each other: 720 permutations in 30 microseconds are 2.4e7 a second.
    json run = {{"wallUs", 30},     {"slowestRank", 1}, {"fastestRank", 0},
                {"imbalance", 1.1}, {"skewUs", 2.5},    {"permutationsPerSecond", 2.4e7}};
    json cluster = {{"ranks", 2},
                    {"nodes", 1},
                    {"threadsPerRank", 1},
                    {"hosts", {"node1"}},
                    {"mpi", {{"library", "Open MPI"}, {"standard", "3.1"}}},
                    {"barrierTimeoutS", 60},
                    {"rangesExact", true},
                    {"clockUncertaintyUs", 0.0},
                    {"runs", json::array()},
                    {"rankFigures", json::array()},
                    {"bestPermutationsPerSecond", 2.4e7},
                    {"medianPermutationsPerSecond", 2.4e7}};
    // One loop fills both lists because there happen to be two runs and two ranks. Runs count from
    // 1 and ranks from 0; push_back stores a copy, so the templates can be changed and used again.
    for (int r = 1; r <= 2; ++r) {
        run["run"] = r;
        cluster["runs"].push_back(run);
        rank["rank"] = r - 1;
        cluster["rankFigures"].push_back(rank);
    }
    return {{"schema", 1}, {"result", std::move(result)}, {"cluster", std::move(cluster)}};
}

TEST(RunnerGate, ShowsAndComparesClusterResults) {
    TemporaryHistory history;
    const json envelope = clusterEnvelope();
    const std::string file = history.file("cluster.json");
    std::ofstream(file) << envelope.dump() << '\n';
    const Outcome shown = run({"--show", file});
    ASSERT_EQ(shown.status, runnerSucceeded) << shown.err;
    EXPECT_TRUE(shown.out.starts_with("N: 6,\n")) << shown.out;
    EXPECT_NE(shown.out.find("\nCluster: 2 ranks on 1 node, 1 threads per rank (2 workers)\n"
                             "Hosts: node1\nMPI: Open MPI (MPI 3.1)\n"),
              std::string::npos)
        << shown.out;
    // The row shows the envelope's values converted: 30 microseconds as 0.030 ms, and the skew of
    // 2.5 microseconds rounded to 0.003 ms. Rank numbers are followed by their host.
    EXPECT_NE(shown.out.find("  1        0.030     1 (node1)     0 (node1)            1.100      "
                             "0.003        24000000\n"),
              std::string::npos)
        << shown.out;
    // With --json the whole envelope comes back as it was in the file, cluster part included, not
    // just the result inside it.
    EXPECT_EQ(run({"--show", file, "--json"}).out, envelope.dump() + "\n");

    const std::string single = resultFile(history, "single.json", times(1));
    // Without a gate, unlike kinds of job are still compared and the difference is only a warning.
    const Outcome compared = run({"--compare", single, file});
    EXPECT_EQ(compared.status, runnerSucceeded) << compared.err;
    EXPECT_NE(compared.out.find("Warning: B is a cluster job (2 ranks) and A a job of one "
                                "machine\n"),
              std::string::npos)
        << compared.out;
    // Its saved form is a result with a cluster member, which the result's schema describes.
    json saved = envelope["result"];
    saved["cluster"] = envelope["cluster"];
    SchemaCheck schemas(testPath("report-schemas"));
    EXPECT_EQ(schemas.problems(saved, "result.schema.json"), std::vector<std::string>{});
    // Breaks one member on purpose: a schema that ignored the cluster part would also have
    // accepted the valid form above, so this shows that it is really checked.
    saved["cluster"]["ranks"] = "two";
    EXPECT_EQ(schemas.problems(saved, "result.schema.json"),
              std::vector<std::string>{"/cluster/ranks: not of type \"integer\""});
}

} // namespace
