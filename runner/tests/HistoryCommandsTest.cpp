#include "runner/tests/RunInProcess.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test's history in a folder of its own, named by QUORVEX_HISTORY as long as it lives: the
// user's own history is never touched.
class TemporaryHistory {
public:
    TemporaryHistory() {
        std::string pattern = (fs::temp_directory_path() / "quorvex-run-history-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        path_ = (folder_ / "history.sqlite").string();
        ::setenv("QUORVEX_HISTORY", path_.c_str(), 1);
    }
    ~TemporaryHistory() {
        ::unsetenv("QUORVEX_HISTORY");
        fs::remove_all(folder_);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return (folder_ / name).string(); }

private:
    fs::path folder_;
    std::string path_;
};

TEST(RunnerHistory, SavesShowsListsComparesAndForgets) {
    TemporaryHistory history;
    const std::string where = " in \"" + history.path() + "\"\n";

    // Nothing is stored unless asked, not even by listing.
    EXPECT_EQ(run({"-n", "6", "-t", "2"}).status, runnerSucceeded);
    const Outcome empty = run({"--history"});
    EXPECT_EQ(empty.out, "No saved results in \"" + history.path() + "\".\n");
    EXPECT_FALSE(fs::exists(history.path()));

    const Outcome first =
        run({"-n", "7", "-t", "2", "-r", "3", "--json", "--save", "--label", "before"});
    ASSERT_EQ(first.status, runnerSucceeded) << first.err;
    EXPECT_EQ(first.err, "quorvex-run: saved as result 1" + where);
    const Outcome second = run({"-n", "7", "-t", "1", "-r", "3", "--details", "--save"});
    ASSERT_EQ(second.status, runnerSucceeded) << second.err;
    EXPECT_EQ(second.err, "quorvex-run: saved as result 2" + where);

    // Shown as it was printed: the JSON byte for byte, the texts rebuilt from it.
    EXPECT_EQ(run({"--show", "before", "--json"}).out, first.out);
    EXPECT_EQ(run({"--show", "2", "--details"}).out, second.out);
    // Without --details: up to the summary line, and the warning that ends the details.
    const std::size_t warning = second.out.rfind("\nWarning: ");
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
    std::ofstream(file) << first.out;
    const Outcome compared = run({"--compare", file, "2"});
    ASSERT_EQ(compared.status, runnerSucceeded) << compared.err;
    EXPECT_TRUE(compared.out.starts_with("Run times, B against A:\n")) << compared.out;
    EXPECT_NE(compared.out.find("Warning: the two differ in threads: 2 against 1\n"),
              std::string::npos)
        << compared.out;
    const json comparison = json::parse(run({"--compare", "before", "2", "--json"}).out);
    std::vector<std::string> keys;
    for (const auto& [key, value] : comparison.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"baseline", "changeInterval95", "contender",
                                              "exactTest", "jobDifferences", "medianChange",
                                              "pValue", "sameResult", "significant", "uStatistic",
                                              "warnings"}));
    EXPECT_EQ(comparison["baseline"]["id"], 1);
    EXPECT_EQ(comparison["baseline"]["runs"], 3);

    const Outcome forgotten = run({"--forget", "1"});
    EXPECT_EQ(forgotten.status, runnerSucceeded);
    EXPECT_EQ(forgotten.err, "quorvex-run: forgot result 1\n");
    const Outcome gone = run({"--show", "before"});
    EXPECT_EQ(gone.status, runnerJobFailed);
    EXPECT_EQ(gone.err, "quorvex-run: no saved result has the id or label \"before\" in the "
                        "history \"" +
                            history.path() + "\"\n");
    EXPECT_EQ(run({"--forget", "1"}).err, "quorvex-run: no saved result has the id 1 in the "
                                          "history \"" +
                                              history.path() + "\"\n");
}

struct RefusedRow {
    const char* name;
    std::vector<std::string_view> arguments;
    const char* error;
};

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
};
// clang-format on

TEST(RunnerHistory, RefusesOptionsThatDoNotGoTogether) {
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
    std::ofstream(history.path()) << "run,time_us\n1,20\n";
    const Outcome outcome = run({"-n", "6", "-t", "2", "--save"});
    EXPECT_EQ(outcome.status, runnerJobFailed);
    EXPECT_TRUE(outcome.out.starts_with("N: 6,\n")) << outcome.out;
    EXPECT_EQ(outcome.err, "quorvex-run: the history \"" + history.path() +
                               "\" is not a history (not an SQLite database); it was left as it "
                               "is\n");
    EXPECT_EQ(fileText(history.path()), "run,time_us\n1,20\n");
}

// The first lines of a file, up to count of them.
std::vector<std::string> firstLines(const std::string& path, std::size_t count) {
    std::ifstream in(path);
    std::vector<std::string> lines;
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
    EXPECT_EQ(fileText(shown), fileText(result));

    const std::string sweep = history.file("sweep.md");
    ASSERT_EQ(run({"-n", "6", "-t", "2", "--sweep", "--export-markdown", sweep}).status,
              runnerSucceeded);
    EXPECT_EQ(firstLines(sweep, 4)[2], "| threads | median run (ms) | speedup | efficiency | "
                                       "permutations/s |");

    const std::string compared = history.file("compare.md");
    ASSERT_EQ(run({"--compare", "1", "1", "--export-markdown", compared}).status, runnerSucceeded);
    EXPECT_EQ(firstLines(compared, 3)[2].substr(0, 13), "| A: 1 | 2 | ");

    const Outcome unwritable =
        run({"-n", "5", "--export-markdown", history.file("missing/folder.md")});
    EXPECT_EQ(unwritable.status, runnerJobFailed);
    EXPECT_EQ(unwritable.err, "quorvex-run: could not write the Markdown file \"" +
                                  history.file("missing/folder.md") +
                                  "\": No such file or directory\n");
}

} // namespace
