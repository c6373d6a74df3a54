#include "runner/RunnerCommand.h"

#include "platform/Processors.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The one part of a report that differs from run to run: the digits after `label`, which
// become "#".
std::string maskNumberAfter(std::string text, std::string_view label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos)
        return text;
    const std::size_t begin = at + label.size();
    std::size_t end = begin;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return text.substr(0, begin) + '#' + text.substr(end);
}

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
    std::ostringstream expected;
    expected << "N: 7,\nNumber of Threads: 3,\nNumber of Times: 2,\n"
             << "Number of processor detected: " << platform::processorCount()
             << ",\nTotal Duration Taken: #msec,\nTotal Permutations: 5040\n";
    EXPECT_EQ(maskNumberAfter(outcome.out, "Total Duration Taken: "), expected.str());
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

    // One object, numbers bare and N! as a string; threads default to the processor count.
    std::ostringstream expected;
    expected << "{\"n\":6,\"threads\":" << platform::processorCount()
             << ",\"times\":2,\"processors\":" << platform::processorCount()
             << ",\"durationMs\":#,\"permutations\":\"720\"}\n";
    EXPECT_EQ(maskNumberAfter(output, "\"durationMs\":"), expected.str());
}

} // namespace
