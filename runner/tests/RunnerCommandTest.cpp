#include "runner/RunnerCommand.h"

#include "platform/Processors.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome run(std::vector<std::string_view> arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = runQuorvexRun(arguments, out, err, false);
    return {status, out.str(), err.str()};
}

struct ArgumentRow {
    const char* name;
    std::vector<std::string_view> arguments;
    const char* error; // the whole standard error text
};

// clang-format off
const ArgumentRow refusedRows[] = {
    {"missing --elements is the empty N box",  {},                                   "quorvex-run: The number of N elements is empty!\n"},
    {"empty --elements",                       {"--elements", ""},                   "quorvex-run: The number of N elements is empty!\n"},
    {"missing N hides zero runs",              {"--runs", "0"},                      "quorvex-run: The number of N elements is empty!\n"},
    {"empty --runs",                           {"-n", "5", "-r", ""},                "quorvex-run: The number of times to run, is empty!\n"},
    {"zero runs",                              {"-n", "5", "--runs", "0"},           "quorvex-run: The number of times to loop is zero or less!\n"},
    {"negative runs",                          {"-n", "5", "--runs=-2"},             "quorvex-run: The number of times to loop is zero or less!\n"},
    {"zero threads",                           {"-n", "5", "-t", "0"},               "quorvex-run: Invalid number of threads to use!\n"},
    {"empty threads",                          {"-n", "5", "--threads="},            "quorvex-run: Invalid number of threads to use!\n"},
    {"negative threads before negative N",     {"-n", "-1", "-t", "-3"},             "quorvex-run: Invalid number of threads to use!\n"},
    {"negative N",                             {"-n", "-1"},                         "quorvex-run: The number of N elements is negative!\n"},
    {"N not a number",                         {"-n", "12abc"},                      "quorvex-run: --elements: \"12abc\" is not a number\n"},
    {"N with white space",                     {"-n", " 5"},                         "quorvex-run: --elements: \" 5\" is not a number\n"},
    {"runs not a number",                      {"-n", "5", "-r", "x"},               "quorvex-run: --runs: \"x\" is not a number\n"},
    {"threads not a number",                   {"-n", "5", "--threads", "1.5"},      "quorvex-run: --threads: \"1.5\" is not a number\n"},
    {"missing value",                          {"-n"},                               "quorvex-run: --elements needs a value\nTry 'quorvex-run --help'.\n"},
    {"unknown option",                         {"-n", "5", "--fast"},                "quorvex-run: unknown option \"--fast\"\nTry 'quorvex-run --help'.\n"},
    {"stray argument",                         {"5"},                                "quorvex-run: unexpected argument \"5\"\nTry 'quorvex-run --help'.\n"},
};
// clang-format on

TEST(RunnerArguments, RefusedWithTheDialogsMessagesInTheDialogsOrder) {
    for (const ArgumentRow& row : refusedRows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = run(row.arguments);
        EXPECT_EQ(outcome.status, runnerInputRefused);
        EXPECT_EQ(outcome.err, row.error);
        EXPECT_EQ(outcome.out, "");
    }
}

TEST(RunnerArguments, HelpDescribesTheOptions) {
    const Outcome outcome = run({"--help"});
    EXPECT_EQ(outcome.status, runnerSucceeded);
    EXPECT_EQ(outcome.err, "");
    for (const char* option : {"--elements N", "--threads T", "--runs R", "--json"})
        EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
}

TEST(RunnerRun, PrintsTheResultsText) {
    const Outcome outcome = run({"-n", "7", "-t", "3", "-r", "2"});
    ASSERT_EQ(outcome.status, runnerSucceeded) << outcome.err;
    EXPECT_EQ(outcome.err, ""); // no progress when it is not asked for
    const std::regex expected("N: 7,\nNumber of Threads: 3,\nNumber of Times: 2,\n"
                              "Number of processor detected: " +
                              std::to_string(platform::processorCount()) +
                              ",\nTotal Duration Taken: [0-9]+msec,\nTotal Permutations: 5040\n");
    EXPECT_TRUE(std::regex_match(outcome.out, expected)) << outcome.out;
}

// The built program, with --json, read back.
TEST(RunnerProgram, SmallRunAsJson) {
    const std::string command =
        std::string(QUORVEX_RUN_PATH) + " --elements 6 --runs 2 --json 2>&1";
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 256> chunk{};
    while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe.get()) != nullptr)
        output += chunk.data();

    const std::regex object(R"(^\{("[a-zA-Z]+":("[0-9]*"|[0-9]+),?)+\}\n$)");
    ASSERT_TRUE(std::regex_match(output, object)) << output;
    std::map<std::string, std::string> fields;
    const std::regex field(R"#("([a-zA-Z]+)":("?)([0-9]+)"?)#");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), field);
         it != std::sregex_iterator(); ++it)
        fields[(*it)[1]] = std::string((*it)[2]) + std::string((*it)[3]);
    EXPECT_EQ(fields.size(), 6u) << output;
    EXPECT_EQ(fields["n"], "6");
    EXPECT_EQ(fields["times"], "2");
    EXPECT_EQ(fields["threads"], std::to_string(platform::processorCount())); // the default
    EXPECT_EQ(fields["processors"], std::to_string(platform::processorCount()));
    EXPECT_EQ(fields["permutations"], "\"720"); // a string, not a number
    EXPECT_TRUE(fields.count("durationMs") == 1 && fields["durationMs"][0] != '"');
}

} // namespace
