#include "runner/RunnerCommand.h"
#include "runner/RunnerArguments.h"
#include "runner/tests/RunInProcess.h"

#include "platform/Processors.h"
#include "platform/tests/TestPaths.h"
#include "quorvex/Version.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <streambuf>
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

struct ArgumentRow {
    const char* name;
    std::vector<std::string_view> arguments;
    const char* error; // the whole standard error text
};

// clang-format off
const ArgumentRow refusedRows[] = {
    {"no arguments: the empty N box, and how", {},                                   "quorvex-run: The number of N elements is empty!\n"
                                                                                     "Usage: quorvex-run --elements N [--threads T] [--runs R] [--warmup K] [--json]\n"
                                                                                     "                   [--details] [--export-csv FILE] [--sweep [--chart FILE]]\n"
                                                                                     "Try 'quorvex-run --help'.\n"},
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
    {"runs before threads, as the boxes",      {"-n", "5", "-t", "x", "-r", "y"},    "quorvex-run: --runs: \"y\" is not a number\n"},
    {"N beyond the 32-bit range",              {"-n", "2147483648"},                 "quorvex-run: --elements: \"2147483648\" is outside the 32-bit range (-2147483648 to 2147483647)\n"},
    {"runs beyond the 32-bit range",           {"-n", "5", "--runs=+99999999999"},   "quorvex-run: --runs: \"+99999999999\" is outside the 32-bit range (-2147483648 to 2147483647)\n"},
    {"threads below the 32-bit range",         {"-n", "5", "-t", "-2147483649"},     "quorvex-run: --threads: \"-2147483649\" is outside the 32-bit range (-2147483648 to 2147483647)\n"},
    {"control characters echoed escaped",      {"-n", "1\x1b[2J\n\"\\"},           "quorvex-run: --elements: \"1\\x1b[2J\\n\\\"\\\\\" is not a number\n"},
    {"missing value",                          {"-n"},                               "quorvex-run: --elements needs a value\nTry 'quorvex-run --help'.\n"},
    {"missing value after another option",     {"-n5", "-r"},                        "quorvex-run: --runs needs a value\nTry 'quorvex-run --help'.\n"},
    {"unknown option",                         {"-n", "5", "--fast"},                "quorvex-run: unknown option \"--fast\"\nTry 'quorvex-run --help'.\n"},
    {"unknown option with a bell",             {"-n", "5", "--f\aast"},              "quorvex-run: unknown option \"--f\\x07ast\"\nTry 'quorvex-run --help'.\n"},
    {"stray argument",                         {"5"},                                "quorvex-run: unexpected argument \"5\"\nTry 'quorvex-run --help'.\n"},
    {"stray line feed",                        {"-n5", "\n"},                        "quorvex-run: unexpected argument \"\\n\"\nTry 'quorvex-run --help'.\n"},
    {"a flag given 0",                         {"-n", "5", "--json=0"},              "quorvex-run: --json takes no value\nTry 'quorvex-run --help'.\n"},
    {"a flag given yes",                       {"-n", "5", "--details=yes"},         "quorvex-run: --details takes no value\nTry 'quorvex-run --help'.\n"},
    {"a flag given false",                     {"-n", "5", "--sweep=false"},         "quorvex-run: --sweep takes no value\nTry 'quorvex-run --help'.\n"},
    {"help with an unknown option",            {"-h", "--bogus"},                    "quorvex-run: unknown option \"--bogus\"\nTry 'quorvex-run --help'.\n"},
    {"-- ends the options",                    {"-n", "5", "--", "-t", "2"},         "quorvex-run: unexpected argument \"-t\"\nTry 'quorvex-run --help'.\n"},
    {"chart without a sweep",                  {"-n", "5", "--chart", "a.png"},      "quorvex-run: --chart needs --sweep\nTry 'quorvex-run --help'.\n"},
    {"warm-ups not a number",                  {"-n", "5", "--warmup", "2x"},        "quorvex-run: --warmup: \"2x\" is not a number\n"},
    {"empty warm-ups",                         {"-n", "5", "--warmup="},             "quorvex-run: --warmup: \"\" is not a number\n"},
    {"warm-ups beyond the 32-bit range",       {"-n", "5", "--warmup", "4294967296"}, "quorvex-run: --warmup: \"4294967296\" is outside the 32-bit range (-2147483648 to 2147483647)\n"},
    {"negative warm-ups after the dialog's",   {"-n", "5", "-r", "0", "--warmup=-1"}, "quorvex-run: The number of times to loop is zero or less!\n"},
    {"negative warm-ups",                      {"-n", "5", "--warmup", "-1"},        "quorvex-run: --warmup: \"-1\" is negative\n"},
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

// The text help, whatever else is asked for.
TEST(RunnerArguments, HelpDescribesTheOptions) {
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{"--help"}, {"--json", "-h"}, {"-n", "5", "-h", "--json"}}) {
        SCOPED_TRACE(arguments.size());
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, runnerSucceeded);
        EXPECT_EQ(outcome.err, "");
        EXPECT_TRUE(outcome.out.starts_with("Usage: quorvex-run --elements N")) << outcome.out;
        for (const char* option :
             {"--elements N", "--threads T", "--runs R", "--json", "--warmup K", "--details",
              "--export-csv FILE", "--sweep", "--chart FILE", "--version"})
            EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
    }
}

// The list that completion is made from is the parser's: the help's options, with their values.
TEST(RunnerArguments, OptionListIsTheParsersOptions) {
    const std::vector<RunnerOptionInfo> list = runnerOptionList();
    const std::string help = runnerHelpText();
    for (const RunnerOptionInfo& option : list) {
        std::string names;
        for (const std::string& name : option.names)
            names += (names.empty() ? "" : ",") + name;
        SCOPED_TRACE(names);
        EXPECT_NE(help.find("  " + names + (option.values > 0 ? " " + option.valueName : "")),
                  std::string::npos);
        // The help indents a description's further lines.
        EXPECT_NE(help.find(option.description.substr(0, option.description.find('\n'))),
                  std::string::npos);
    }
    struct Row {
        std::vector<std::string> names;
        int values;
        const char* valueName;
    };
    // clang-format off
    const Row rows[] = {
        {{"-h", "--help"},        0, ""},
        {{"-n", "--elements"},    1, "N"},
        {{"--json"},              0, ""},
        {{"--chart"},             1, "FILE"},
        {{"--compare"},           2, "A B ..."},
        {{"--fail-if-slower"},    1, "PCT"},
        {{"--export-markdown"},   1, "FILE"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.names.back());
        const auto found = std::find_if(list.begin(), list.end(), [&](const RunnerOptionInfo& o) {
            return o.names == row.names;
        });
        ASSERT_NE(found, list.end());
        EXPECT_EQ(found->values, row.values);
        EXPECT_EQ(found->valueName, row.valueName);
    }
    EXPECT_GE(list.size(), 18u); // today's; a new option adds to them
}

// The parser knows which options take a value: each one given none says so in its own name.
TEST(RunnerArguments, EveryOptionWithAValueSaysItNeedsOne) {
    int withValues = 0;
    for (const RunnerOptionInfo& option : runnerOptionList()) {
        if (option.values == 0)
            continue;
        ++withValues;
        const std::string& name = option.names.back();
        SCOPED_TRACE(name);
        const Outcome outcome = run({name});
        EXPECT_EQ(outcome.status, runnerInputRefused);
        EXPECT_EQ(outcome.err,
                  "quorvex-run: " +
                      (name == "--compare" ? std::string("--compare needs two results, A and B")
                                           : name + " needs a value") +
                      "\nTry 'quorvex-run --help'.\n");
    }
    EXPECT_GE(withValues, 11); // today's; a new option adds to them
}

TEST(RunnerArguments, VersionIsTheProgramsNameAndVersion) {
    const Outcome outcome = run({"--version"});
    EXPECT_EQ(outcome.status, runnerSucceeded);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, std::string("quorvex-run ") + quorvexVersionText + "\n");
}

// N! too big for the memory there is, or the threads' records and stacks: refused before
// anyone computes or starts anything.
TEST(RunnerArguments, SizeThatCannotFitIsRefusedBeforeTheCount) {
    const Outcome outcome = run({"-n", "2147483647", "-t", "1"});
    EXPECT_EQ(outcome.status, runnerInputRefused);
    EXPECT_TRUE(outcome.err.starts_with("quorvex-run: N! has about 19")) << outcome.err;
    EXPECT_NE(outcome.err.find(" digits: computing it needs about "), std::string::npos);
    EXPECT_EQ(outcome.out, "");

    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{"-n", "5", "-t", "2147483647"},
          {"-n", "5", "-t", "2147483647", "--sweep"}}) {
        const Outcome threads = run(arguments);
        EXPECT_EQ(threads.status, runnerInputRefused);
        EXPECT_TRUE(threads.err.starts_with("quorvex-run: 2147483647 threads need about "))
            << threads.err;
        EXPECT_NE(threads.err.find(" MiB of memory, more than the "), std::string::npos);
        EXPECT_EQ(threads.out, "");
    }
}

TEST(RunnerRun, PrintsTheResultsText) {
    // Every spelling of the options: separate values, attached short values, --name=value.
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{"-n", "7", "-t", "3", "-r", "2"},
          {"-n7", "-t3", "-r2", "--"},
          {"--elements=7", "--threads", "3", "--runs=2"}}) {
        SCOPED_TRACE(arguments.front());
        const Outcome outcome = run(arguments);
        ASSERT_EQ(outcome.status, runnerSucceeded) << outcome.err;
        EXPECT_EQ(outcome.err, ""); // no progress when it is not asked for
        std::ostringstream expected;
        expected << "N: 7,\nNumber of Threads: 3,\nNumber of Times: 2,\n"
                 << "Number of processor detected: " << platform::processorCount()
                 << ",\nTotal Duration Taken: #msec,\nTotal Permutations: 5040\n";
        const std::string masked = maskNumberAfter(outcome.out, "Total Duration Taken: ");
        EXPECT_EQ(masked.substr(0, expected.str().size()), expected.str());
        // Then the summary line and, when the runs varied, the warning (--details or not).
        static const std::regex rest(
            "Summary: median [0-9]+\\.[0-9]{3} ms, range [0-9]+\\.[0-9]{3} to [0-9]+\\.[0-9]{3} "
            "ms, 2 runs; [0-9.]+ [kMGTPE]? ?permutations/s\n(Warning: [^\n]*machine\\.\n)?");
        EXPECT_TRUE(std::regex_match(masked.substr(expected.str().size()), rest)) << masked;
    }
}

// Output that goes nowhere, as on a full disk: the flush tells, and the run is a failure.
class FullBuffer final : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(RunnerRun, ResultThatCannotBeWrittenIsAFailure) {
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{"-n", "5", "-t", "2"}, {"-n5", "--json"}, {"--help"}}) {
        SCOPED_TRACE(arguments.front());
        FullBuffer full;
        std::ostream out(&full);
        std::ostringstream err;
        EXPECT_EQ(runQuorvexRun(arguments, out, err, false), runnerJobFailed);
        EXPECT_EQ(err.str(), "quorvex-run: could not write the results\n");
    }
}

struct ProgramOutcome {
    int status; // the exit status, or -1 when the program was killed by a signal
    std::string output;
};

// Runs a shell command that calls the built program as "$RUN" and collects what it writes on
// the pipe.
ProgramOutcome runShell(const std::string& command) {
    const std::string full = "RUN='" + testPath("run") + "'; " + command;
    FILE* pipe = popen(full.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr)
        return {-1, ""};
    std::string output;
    std::array<char, 256> chunk{};
    while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr)
        output += chunk.data();
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The built program, with --json, read back.
TEST(RunnerProgram, SmallRunAsJson) {
    const ProgramOutcome outcome = runShell("\"$RUN\" --elements 6 --runs 2 --json 2>&1");
    EXPECT_EQ(outcome.status, runnerSucceeded);

    // One object on one line, numbers bare and N! as a string; threads default to the processor
    // count. The keys the runner has always printed come first, in their order; the reports
    // added after them are checked in RunnerReports.
    std::ostringstream expected;
    expected << "{\"n\":6,\"threads\":" << platform::processorCount()
             << ",\"times\":2,\"processors\":" << platform::processorCount()
             << ",\"durationMs\":#,\"permutations\":\"720\",";
    const std::string masked = maskNumberAfter(outcome.output, "\"durationMs\":");
    EXPECT_TRUE(masked.starts_with(expected.str())) << masked;
    EXPECT_TRUE(masked.ends_with("}\n"));
    EXPECT_EQ(masked.find('\n'), masked.size() - 1);
}

// Standard output that cannot take the result: a full device, or closed.
TEST(RunnerProgram, UnwritableStandardOutputExitsOne) {
    for (const char* command :
         {"\"$RUN\" -n 5 -t 2 --json 2>&1 >/dev/full", "\"$RUN\" -n 5 -t 2 2>&1 >&-"}) {
        SCOPED_TRACE(command);
        const ProgramOutcome outcome = runShell(command);
        EXPECT_EQ(outcome.status, runnerJobFailed);
        EXPECT_EQ(outcome.output, "quorvex-run: could not write the results\n");
    }
}

// Memory that runs out around the workers ends the job as a reported failure: exit 1 with a
// message, never an abort. The records of 2^31 - 1 workers are refused before the job.
TEST(RunnerProgram, MemoryLimitsAreReportedFailures) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime cannot live under an address-space limit";
#endif
    const ProgramOutcome records =
        runShell("(ulimit -v 400000; \"$RUN\" -n 5 -t 2147483647 2>&1 >/dev/null)");
    EXPECT_EQ(records.status, runnerInputRefused); // refused before the job, by its size
    EXPECT_TRUE(records.output.starts_with("quorvex-run: 2147483647 threads need about "))
        << records.output;

    // Here the stacks of the workers use up the address space. Each
    // worker walks long enough (15!/3000 steps) that the others start while it runs: shorter
    // walks would end and give their stacks back, and a loaded machine would finish the job.
    const ProgramOutcome workers =
        runShell("(ulimit -v 300000; \"$RUN\" -n 15 -t 3000 2>&1 >/dev/null)");
    EXPECT_EQ(workers.status, runnerJobFailed);
    EXPECT_EQ(workers.output,
              "quorvex-run: The benchmark did not complete: Not enough memory for the job.\n");

    // A data limit refuses the coordinator's own stack: memory too, not a thread limit.
    const ProgramOutcome data = runShell("(ulimit -d 8192; \"$RUN\" -n 9 -t 1 2>&1 >/dev/null)");
    EXPECT_EQ(data.status, runnerJobFailed);
    EXPECT_EQ(data.output,
              "quorvex-run: The benchmark did not complete: Not enough memory for the job.\n");
}

// Thousands of short workers under an address-space limit: their stacks are reused as they end,
// and they share the allocator's one arena, so that the job fits every time rather than by the
// moment each worker first allocated (an arena each reserved 64 MiB).
TEST(RunnerProgram, ShortWorkersFitAnAddressSpaceLimitEveryTime) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime cannot live under an address-space limit";
#endif
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ProgramOutcome job =
            runShell("(ulimit -v 524288; \"$RUN\" -n 13 -t 5000 2>&1 >/dev/null)");
        EXPECT_EQ(job.status, 0) << "attempt " << attempt << ": " << job.output;
    }
}

// A limit on threads (here the per-user one, for a user with no other processes) is told as a
// refused thread, not as memory. Each worker walks long enough (14!/64 steps, about half a
// second) that all of them are started while the first still runs: with shorter walks the early
// workers end before the later ones start, and the job never meets the limit.
TEST(RunnerProgram, ThreadLimitIsAThreadFailure) {
    if (geteuid() != 0 || runShell("command -v setpriv bash >/dev/null").status != 0)
        GTEST_SKIP() << "needs root and setpriv, to run as a user with no other processes";
    // A build under a private folder (a checkout in a mktemp -d folder, say) is out of that
    // user's reach.
    if (runShell("setpriv --reuid 65534 --regid 65534 --clear-groups test -x \"$RUN\"")
            .status != 0)
        GTEST_SKIP() << "the runner is out of reach of the user with no other processes";
    const ProgramOutcome limited =
        runShell("setpriv --reuid 65534 --regid 65534 --clear-groups bash -c "
                 "'ulimit -u 30; \"$0\" -n 14 -t 64 2>&1 >/dev/null' \"$RUN\"");
    EXPECT_EQ(limited.status, runnerJobFailed);
    EXPECT_EQ(limited.output,
              "quorvex-run: The benchmark did not complete: Could not start a worker thread.\n");
}

} // namespace
