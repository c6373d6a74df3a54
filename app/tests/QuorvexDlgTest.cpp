#include "FakeDialogWindow.h"

#include "app/core/CountUnlessCancelled.h"
#include "app/core/JobProgressText.h"
#include "app/core/QuorvexDlg.h"
#include "app/core/ResultsBox.h"
#include "bignum/BigInteger.h"
#include "bignum/DecimalText.h"
#include "bignum/tests/CancellationReadings.h"
#include "engine/Coordinator.h"
#include "engine/Factorial.h"
#include "engine/FactorialSize.h"
#include "engine/ScalingSweep.h"
#include "engine/tests/FakeRuns.h"
#include "history/History.h"
#include "history/HtmlPages.h"
#include "inputs/CountText.h"
#include "inputs/FindMessages.h"
#include "platform/Processors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <variant>

// Failures name the state.
void PrintTo(JobState state, std::ostream* out) {
    constexpr const char* names[] = {"idle",     "counting",  "confirming", "running",
                                     "stopping", "reporting", "ending"};
    *out << names[static_cast<int>(state)];
}

namespace {

using namespace std::chrono_literals;

const std::string processorText = std::to_string(platform::processorCount());

// The six input controls in the order in which EnableControls handles them.
constexpr int inputControls[] = {IDC_FIND,         IDC_CPU_THREADS_CHECK, IDC_ELEMENTS_EDIT,
                                 IDC_THREADS_EDIT, IDC_THREADS_LABEL,     IDC_TIMES_EDIT};

// A launch whose thread the system refuses with this error.
std::atomic<int> refusedWith{EAGAIN};
bool refuseLaunch(std::unique_ptr<BenchmarkJob>, JobCompletion&, int* startError) {
    *startError = refusedWith.load();
    return false; // the job is released here, as the launch does
}
bool failOnLaunch(std::unique_ptr<BenchmarkJob>, JobCompletion&, int*) {
    ADD_FAILURE() << "a job was launched";
    return false;
}
std::optional<std::string> failOnCount(std::uint32_t, const std::atomic<bool>&) {
    ADD_FAILURE() << "N! was computed";
    return "1";
}
// A count that goes on until it is abandoned.
std::optional<std::string> countUntilCancelled(std::uint32_t, const std::atomic<bool>& cancel) {
    while (!cancel.load())
        std::this_thread::sleep_for(1ms);
    return std::nullopt;
}
std::optional<std::string> countOutOfMemory(std::uint32_t, const std::atomic<bool>&) {
    throw std::bad_alloc();
}

// Waits until the dialog's count threads have all ended.
bool countsEnd(const CQuorvexDlg& dialog) {
    for (int i = 0; i < 6000 && dialog.hasWorkInFlight(); ++i)
        std::this_thread::sleep_for(10ms);
    return !dialog.hasWorkInFlight();
}

// A count that a test may change between two Find commands of one dialog->
std::atomic<DialogServices::CountFunction> scriptedCount{cancellableCountText};
std::optional<std::string> countAsScripted(std::uint32_t n, const std::atomic<bool>& cancel) {
    return scriptedCount.load()(n, cancel);
}

// A main dialog attached to a fake window and initialised, as the window would show it.
class MainDialog : public ::testing::Test {
protected:
    void SetUp() override {
        scriptedCount = cancellableCountText;
        start({});
    }
    void TearDown() override { dialog->attachWindow(nullptr); }

    // A fresh dialog with these services in place of the first one, attached and initialised.
    void start(const DialogServices& services) {
        if (dialog != nullptr)
            dialog->attachWindow(nullptr);
        dialog = std::make_unique<CQuorvexDlg>(services);
        dialog->attachWindow(&window);
        initResult = dialog->OnInitDialog();
        window.enableOrder.clear();
    }

    void toggleCheckBox() {
        window.checks[IDC_CPU_THREADS_CHECK] = window.checks[IDC_CPU_THREADS_CHECK] ? 0 : 1;
        dialog->OnBnClickedCpuThreads();
    }
    void typeInputs(const char* n, const char* times, bool checked, const char* threads) {
        window.texts[IDC_ELEMENTS_EDIT] = n;
        window.texts[IDC_TIMES_EDIT] = times;
        window.checks[IDC_CPU_THREADS_CHECK] = checked ? 1 : 0;
        window.texts[IDC_THREADS_EDIT] = threads;
    }

    FakeDialogWindow window;
    std::unique_ptr<CQuorvexDlg> dialog;
    bool initResult = false;
};

TEST_F(MainDialog, StartsWithTheProcessorCountAndTheAboutCommand) {
    EXPECT_TRUE(initResult); // focus to the N box, the first of the tab order
    EXPECT_EQ(window.texts[IDC_ELEMENTS_EDIT], "");
    EXPECT_EQ(window.checks[IDC_CPU_THREADS_CHECK], 1);
    EXPECT_EQ(window.texts[IDC_THREADS_EDIT], processorText);
    EXPECT_FALSE(window.isEnabled(IDC_THREADS_EDIT));
    EXPECT_FALSE(window.isEnabled(IDC_THREADS_LABEL));
    EXPECT_EQ(window.texts[IDC_TIMES_EDIT], "1");
    EXPECT_EQ(dialog->m_nProcessors, static_cast<std::int32_t>(platform::processorCount()));
    const std::vector<FakeDialogWindow::MenuItem> menu{{0, ""},
                                                       {IDM_ABOUTBOX, "&About Quorvex..."}};
    EXPECT_EQ(window.menu, menu);
    EXPECT_EQ(dialog->m_hIcon, IconHandle{IDR_MAINFRAME});
}

TEST_F(MainDialog, CheckBoxRuleFollowsTheCheckState) {
    toggleCheckBox(); // unchecked: the typed count applies
    EXPECT_TRUE(window.isEnabled(IDC_THREADS_EDIT));
    EXPECT_TRUE(window.isEnabled(IDC_THREADS_LABEL));
    EXPECT_EQ(window.texts[IDC_THREADS_EDIT], processorText); // the text stays

    window.texts[IDC_THREADS_EDIT] = "3";
    toggleCheckBox(); // a double click reaches the same handler (the Qt test shows it)
    EXPECT_FALSE(window.isEnabled(IDC_THREADS_EDIT));
    EXPECT_FALSE(window.isEnabled(IDC_THREADS_LABEL));
    EXPECT_EQ(window.texts[IDC_THREADS_EDIT], "3");
    // Box first, then its label.
    EXPECT_EQ(window.enableOrder, (std::vector<int>{IDC_THREADS_EDIT, IDC_THREADS_LABEL,
                                                    IDC_THREADS_EDIT, IDC_THREADS_LABEL}));
}

TEST_F(MainDialog, EnableControlsInBothStates) {
    dialog->EnableControls(false);
    EXPECT_EQ(window.enableOrder,
              std::vector<int>(std::begin(inputControls), std::end(inputControls)));
    for (int id : inputControls)
        EXPECT_FALSE(window.isEnabled(id)) << id;
    EXPECT_EQ(window.enabled.count(IDC_TIMES_LABEL),
              0u); // the labels of other boxes stay as they are

    for (const bool checked : {true, false}) {
        window.checks[IDC_CPU_THREADS_CHECK] = checked ? 1 : 0;
        window.enableOrder.clear();
        dialog->EnableControls(true);
        std::vector<int> expectedOrder(std::begin(inputControls), std::end(inputControls));
        expectedOrder.insert(expectedOrder.end(), {IDC_THREADS_EDIT, IDC_THREADS_LABEL});
        EXPECT_EQ(window.enableOrder, expectedOrder);
        for (int id : {IDC_FIND, IDC_CPU_THREADS_CHECK, IDC_ELEMENTS_EDIT, IDC_TIMES_EDIT})
            EXPECT_TRUE(window.isEnabled(id)) << id;
        EXPECT_EQ(window.isEnabled(IDC_THREADS_EDIT), !checked);
        EXPECT_EQ(window.isEnabled(IDC_THREADS_LABEL), !checked);
    }
}

// One Find command on the inputs of a row: the box it shows first and the members after it.
struct FindRow {
    const char* name;
    const char* n;
    const char* times;
    bool checked;
    const char* threads;
    const char* message; // nullptr: every check passes, the confirmation comes
    const char* caption; // nullptr: no caption of its own
    std::int32_t elements, timesAfter, threadsAfter; // the members; 1 where not yet written
};

const std::int32_t cpus = static_cast<std::int32_t>(platform::processorCount());

// clang-format off
const FindRow findRows[] = {
    {"empty N hides everything else", "",    "",   false, "",  "The number of N elements is empty!",           nullptr,  1,       1,       1},
    {"empty run count",               "5",   "",   false, "",  "The number of times to run, is empty!",        nullptr,  5,       1,       1},
    {"zero runs",                     "5",   "0",  false, "",  "The number of times to loop is zero or less!", nullptr,  5,       0,       1},
    {"pasted negative runs",          "5",   "-3", true,  "",  "The number of times to loop is zero or less!", nullptr,  5,       -3,      1},
    {"runs without digits are 0",     "5",   "x",  true,  "",  "The number of times to loop is zero or less!", nullptr,  5,       0,       1},
    {"typed threads empty",           "5",   "2",  false, "",  "Invalid number of threads to use!",            "Error", 5,       2,       0},
    {"typed threads zero",            "5",   "2",  false, "0", "Invalid number of threads to use!",            "Error", 5,       2,       0},
    {"typed threads negative",        "5",   "2",  false, "-4","Invalid number of threads to use!",            "Error", 5,       2,       -4},
    {"thread check before negative N","-1",  "2",  false, "0", "Invalid number of threads to use!",            "Error", -1,      2,       0},
    {"negative N refused last",       "-1",  "2",  true,  "",  "The number of N elements is negative!",        nullptr,  -1,      2,       cpus},
    {"checked ignores thread box",    "4",   "2",  true,  "0", nullptr,                                          nullptr,  4,       2,       cpus},
    {"typed threads accepted",        "4",   "3",  false, "7", nullptr,                                          nullptr,  4,       3,       7},
    {"N without digits is 0",         "abc", "1",  true,  "",  nullptr,                                          nullptr,  0,       1,       cpus},
    {"huge runs saturate",            "3",   "99999999999", true, "", nullptr,                                   nullptr,  3,       INT_MAX, cpus},
};
// clang-format on

TEST_F(MainDialog, FindChecksInOrderAndFirstFailureWins) {
    for (const FindRow& row : findRows) {
        SCOPED_TRACE(row.name);
        CQuorvexDlg fresh({.launchJob = failOnLaunch}); // members start at 1
        FakeDialogWindow rowWindow;
        fresh.attachWindow(&rowWindow);
        fresh.OnInitDialog();
        rowWindow.texts[IDC_ELEMENTS_EDIT] = row.n;
        rowWindow.texts[IDC_TIMES_EDIT] = row.times;
        rowWindow.checks[IDC_CPU_THREADS_CHECK] = row.checked ? 1 : 0;
        rowWindow.texts[IDC_THREADS_EDIT] = row.threads;
        rowWindow.answers = {IDCANCEL}; // a confirmation is answered with Cancel
        rowWindow.textReads.clear();

        EXPECT_EQ(fresh.ValidateAndConfirm(), false);
        ASSERT_EQ(rowWindow.boxes.size(), 1u);
        const FakeDialogWindow::Box& box = rowWindow.boxes[0];
        if (row.message != nullptr) {
            EXPECT_EQ(box.text, row.message);
            EXPECT_EQ(box.caption,
                      row.caption ? std::optional<std::string>(row.caption) : std::nullopt);
            EXPECT_EQ(box.buttons, MessageBoxButtons::ok);
        } else {
            EXPECT_EQ(box.caption, std::optional<std::string>("Confirmation"));
            EXPECT_EQ(box.buttons, MessageBoxButtons::okCancel);
        }
        EXPECT_EQ(fresh.m_nElements, row.elements);
        EXPECT_EQ(fresh.m_nTimes, row.timesAfter);
        EXPECT_EQ(fresh.m_nThreads, row.threadsAfter);
        // With the check box checked, the thread-count box is never read.
        if (row.checked) {
            EXPECT_EQ(std::count(rowWindow.textReads.begin(), rowWindow.textReads.end(),
                                 IDC_THREADS_EDIT),
                      0);
        }
        fresh.attachWindow(nullptr);
    }
}

TEST_F(MainDialog, CancelStartsNothingAndKeepsTheCountText) {
    start({.launchJob = failOnLaunch});
    typeInputs("5", "1", true, "");
    window.answers = {IDCANCEL};
    dialog->OnBnClickedFind();
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text,
              "Total number of permutations to be generated is 120\nN! has 3 digits\n Do you "
              "want to continue?");
    EXPECT_EQ(dialog->m_strTotal, "120");
    EXPECT_EQ(window.waits, std::vector<std::string>{"Computing N!\u2026"}); // counted off-thread
    EXPECT_TRUE(window.enableOrder.empty()); // no control changed state
    EXPECT_TRUE(countsEnd(*dialog));
}

TEST_F(MainDialog, CancelledCountAbandonsTheFindCommand) {
    scriptedCount = countUntilCancelled;
    start({.launchJob = failOnLaunch, .computeCount = countAsScripted});
    dialog->m_strTotal = "earlier";
    typeInputs("1000000", "1", true, "");
    window.cancelWaits = true;
    dialog->OnBnClickedFind();
    EXPECT_TRUE(window.boxes.empty()); // no confirmation, no error
    EXPECT_EQ(dialog->m_strTotal, "earlier");
    EXPECT_TRUE(window.enableOrder.empty()); // idle, as after a Cancel at the confirmation
    EXPECT_TRUE(countsEnd(*dialog)) << "the abandoned count never saw its cancel flag";
    // Its late call is dropped or ends nothing: a second Find runs normally.
    window.cancelWaits = false;
    scriptedCount = cancellableCountText;
    typeInputs("4", "1", true, "");
    window.answers = {IDCANCEL};
    dialog->OnBnClickedFind();
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(dialog->m_strTotal, "24");
}

TEST_F(MainDialog, CountOutOfMemoryIsAnErrorBox) {
    start({.launchJob = failOnLaunch, .computeCount = countOutOfMemory});
    typeInputs("50", "1", true, "");
    EXPECT_FALSE(dialog->ValidateAndConfirm());
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, "Not enough memory to compute N!.");
    EXPECT_EQ(window.boxes[0].caption, std::optional<std::string>("Error"));
    EXPECT_TRUE(countsEnd(*dialog));
}

TEST_F(MainDialog, ImpossibleSizeIsRefusedBeforeCounting) {
    start({.launchJob = failOnLaunch, .computeCount = failOnCount, .availableMemory = [] {
               return std::uint64_t{64} << 20;
           }}); // 64 MiB
    typeInputs("2000000000", "1", true, "");
    EXPECT_FALSE(dialog->ValidateAndConfirm());
    ASSERT_EQ(window.boxes.size(), 1u);
    const std::optional<std::string> refusal = factorialSizeRefusal(2000000000, 64u << 20);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(window.boxes[0].text, *refusal);
    EXPECT_EQ(window.boxes[0].caption, std::optional<std::string>("Error"));
    EXPECT_TRUE(window.waits.empty());
}

TEST_F(MainDialog, ThreadsThatCannotFitAreRefusedBeforeCounting) {
    start({.launchJob = failOnLaunch, .computeCount = failOnCount, .availableMemory = [] {
               return std::uint64_t{64} << 20;
           }}); // 64 MiB
    typeInputs("5", "1", false, "100000");
    EXPECT_FALSE(dialog->ValidateAndConfirm());
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(std::optional<std::string>(window.boxes[0].text),
              threadCountRefusal(5, 100000, 64u << 20));
    EXPECT_TRUE(window.boxes[0].text.starts_with("100000 threads need about "));
    EXPECT_EQ(window.boxes[0].caption, std::optional<std::string>("Error"));
}

TEST_F(MainDialog, ScalingChartTakesTheCheckedBoxesAndLeavesFindsMembers) {
    start({.launchJob = failOnLaunch, .computeCount = failOnCount});
    typeInputs("9", "3", false, "6");
    const std::optional<SweepSettings> settings = dialog->ScalingChartSettings();
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->n, 9u);
    EXPECT_EQ(settings->runs, 3u);
    EXPECT_EQ(settings->maxThreads, 6u);
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(dialog->m_nElements, 1); // Find's members are Find's own
    EXPECT_EQ(dialog->m_nThreads, 1);

    // A refused box says so with Find's own text and starts nothing.
    typeInputs("", "3", true, "");
    EXPECT_FALSE(dialog->ScalingChartSettings().has_value());
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, "The number of N elements is empty!");
}

TEST_F(MainDialog, WholeJobReportsResultsAndEnablesTheInputs) {
    typeInputs("5", "3", false, "2");
    bool disabledDuringTheJob = true;
    window.duringWait = [&] {
        if (window.waits.back() != runningJobText)
            return;
        EXPECT_TRUE(dialog->isJobRunning());
        for (int id : inputControls)
            disabledDuringTheJob = disabledDuringTheJob && !window.isEnabled(id);
    };
    dialog->OnBnClickedFind(); // OK at the confirmation; returns once the Results are closed
    EXPECT_TRUE(disabledDuringTheJob);
    EXPECT_EQ(window.waits, (std::vector<std::string>{std::string(computingCountText),
                                                      std::string(runningJobText)}));
    // The count's wait shows its elapsed time over a busy bar.
    ASSERT_FALSE(window.readings.empty());
    EXPECT_EQ(
        window.readings.front().text.rfind(std::string(computingCountText) + "\nElapsed: ", 0), 0u)
        << window.readings.front().text;
    EXPECT_EQ(window.readings.front().permille, -1);
    EXPECT_EQ(window.waitButtons.back(), "Stop");
    ASSERT_EQ(window.boxes.size(), 2u);
    const FakeDialogWindow::Box& results = window.boxes[1];
    EXPECT_EQ(results.caption, std::optional<std::string>("Results"));
    EXPECT_EQ(results.buttons, MessageBoxButtons::ok);
    const std::string durationLabel = "Total Duration Taken: ";
    const std::size_t durationAt = results.text.find(durationLabel) + durationLabel.size();
    const std::size_t durationEnd = results.text.find("msec", durationAt);
    ASSERT_NE(durationEnd, std::string::npos) << "no duration in the results";
    EXPECT_GT(durationEnd, durationAt);
    for (std::size_t i = durationAt; i < durationEnd; ++i)
        EXPECT_TRUE(std::isdigit(results.text[i])) << "duration digit " << i;
    std::string masked = results.text;
    masked.replace(durationAt, durationEnd - durationAt, "#");
    // Runs of microseconds vary: a warning may follow the six lines.
    const std::string six = "N: 5,\nNumber of Threads: 2,\nNumber of Times: 3,\n"
                            "Number of processor detected: " +
                            processorText +
                            ",\nTotal Duration Taken: #msec,\nTotal Permutations: 120";
    EXPECT_EQ(masked.substr(0, six.size()), six);
    const std::string rest = masked.substr(std::min(six.size(), masked.size()));
    EXPECT_TRUE(rest.empty() || rest.rfind("\n\nWarning: ", 0) == 0) << rest;
    EXPECT_NE(results.details.find("Runs (3 measured"), std::string::npos) << results.details;
    EXPECT_EQ(results.copyText.find(results.text.substr(0, durationAt)), 0u);
    EXPECT_FALSE(dialog->isJobRunning());
    for (int id : inputControls)
        EXPECT_TRUE(window.isEnabled(id)) << id; // check box unchecked: thread box too
}

TEST(ResultsText, ShowsTheSixLinesOfTheJobsFields) {
    BenchmarkJob job;
    job.n = 10;
    job.threads = 4;
    job.times = 1;
    job.durationMs = 123;
    EXPECT_EQ(resultsText(resultsFieldsOf(job, 4), "3628800"),
              "N: 10,\nNumber of Threads: 4,\nNumber of Times: 1,\n"
              "Number of processor detected: 4,\nTotal Duration Taken: 123msec,\n"
              "Total Permutations: 3628800");
    EXPECT_EQ(resultsText({10, 4, 1, 4, 123}, "3628800"),
              "N: 10,\nNumber of Threads: 4,\nNumber of Times: 1,\n"
              "Number of processor detected: 4,\nTotal Duration Taken: 123msec,\n"
              "Total Permutations: 3628800");
    // Every figure as a signed 32-bit number, as the dialog's format prints it: from 2^31 on
    // the unsigned fields show negative.
    EXPECT_EQ(resultsText({0x8000'0000u, 0xFFFF'FFFFu, 0x8000'0001u, -1, 3'000'000'000u}, "1"),
              "N: -2147483648,\nNumber of Threads: -1,\nNumber of Times: -2147483647,\n"
              "Number of processor detected: -1,\nTotal Duration Taken: -1294967296msec,\n"
              "Total Permutations: 1");
}

// A launch whose job fails at once for want of memory, and comes back through the completion.
bool launchFailingForMemory(std::unique_ptr<BenchmarkJob> job, JobCompletion& completion, int*) {
    job->failure = JobFailure::outOfMemory;
    job->durationMs = 77;
    completion.jobFinished(std::move(job));
    return true;
}

TEST_F(MainDialog, FailedJobIsReportedAsAnError) {
    start({.launchJob = launchFailingForMemory});
    typeInputs("4", "1", true, "");
    dialog->OnBnClickedFind(); // OK at the confirmation
    ASSERT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(window.boxes[1].caption, std::optional<std::string>("Error"));
    EXPECT_EQ(window.boxes[1].text,
              "The benchmark did not complete: Not enough memory for the job.");
    EXPECT_TRUE(window.isEnabled(IDC_FIND));
    EXPECT_FALSE(window.isEnabled(IDC_THREADS_EDIT)); // checked: by the rule
}

// The job's own thread refused: why, by the system's error, and the inputs back.
TEST_F(MainDialog, RefusedJobThreadIsReportedAndTheInputsComeBack) {
    const struct {
        int error;
        std::string_view text;
    } rows[] = {
        {EAGAIN, jobThreadRefusedMessage},
        {ENOMEM, "The benchmark did not complete: Not enough memory for the job."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        refusedWith = row.error;
        start({.launchJob = refuseLaunch}); // the job and the completion are released (leak check)
        window.boxes.clear();
        typeInputs("4", "1", true, "");
        dialog->OnBnClickedFind();
        ASSERT_EQ(window.boxes.size(), 2u);
        EXPECT_EQ(window.boxes[1].caption, std::optional<std::string>("Error"));
        EXPECT_EQ(window.boxes[1].text, row.text);
        EXPECT_FALSE(dialog->isJobRunning());
        EXPECT_TRUE(window.isEnabled(IDC_FIND));
        EXPECT_TRUE(window.isEnabled(IDC_ELEMENTS_EDIT));
    }
}

TEST_F(MainDialog, SystemCommandsOfTheAboutRangeOpenTheAboutBox) {
    for (const std::uint32_t command : {0x0010u, 0x0013u, 0x001Fu})
        dialog->OnSysCommand(command);
    EXPECT_EQ(window.modals, (std::vector<int>{IDD_ABOUTBOX, IDD_ABOUTBOX, IDD_ABOUTBOX}));

    for (const std::uint32_t command : {0x0020u, 0x000Fu, 0xF060u}) // 0xF060: close
        dialog->OnSysCommand(command);
    EXPECT_EQ(window.modals.size(), 3u);
}

// A job stopped from its progress window comes back stopped, soon, whatever the length of its
// runs: its own text in place of the Results, and the inputs enabled again.
TEST(StoppedJob, SaysSoSoonAndEnablesTheInputs) {
    // One thread: a run of 13! takes seconds, one of 14! most of a minute, and a stop that
    // waited for the run's end would show.
    for (const char* n : {"13", "14"}) {
        SCOPED_TRACE(n);
        FakeDialogWindow window;
        CQuorvexDlg dialog;
        dialog.attachWindow(&window);
        dialog.OnInitDialog();
        window.texts[IDC_ELEMENTS_EDIT] = n;
        window.texts[IDC_TIMES_EDIT] = "3";
        window.checks[IDC_CPU_THREADS_CHECK] = 0;
        window.texts[IDC_THREADS_EDIT] = "1";
        std::optional<std::chrono::steady_clock::time_point> stopped;
        window.duringWait = [&] {
            if (window.waits.back() == runningJobText) {
                // Into the first run: its workers have reported their first steps.
                const auto deadline = std::chrono::steady_clock::now() + 1min;
                while (window.poll().permille <= 0 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(1ms);
                EXPECT_GT(window.poll().permille, 0) << "the first run never showed progress";
                window.cancelWaits = 1; // Stop in the job's progress window
            } else if (window.waits.back() == stoppingJobText) {
                stopped = std::chrono::steady_clock::now();
            }
        };
        dialog.OnBnClickedFind();
        dialog.attachWindow(nullptr);
        ASSERT_TRUE(stopped.has_value());
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - *stopped)
                                .count();
        std::printf("N = %s: the stopped job came back %lld ms after Stop\n", n,
                    static_cast<long long>(tookMs));
        // 0.2 s on a quiet machine; the bound allows for a loaded one and is still far below
        // the rest of a run.
        EXPECT_LT(tookMs, 2000);
        ASSERT_EQ(window.boxes.size(), 2u);
        EXPECT_EQ(window.boxes[1].text, "The benchmark was stopped.");
        EXPECT_EQ(window.boxes[1].caption, std::optional<std::string>("Results"));
        EXPECT_EQ(window.waits.back(), stoppingJobText); // waited for the stop to be honoured
        EXPECT_FALSE(dialog.isJobRunning());
        EXPECT_FALSE(dialog.hasWorkInFlight());
        for (int id : inputControls)
            EXPECT_TRUE(window.isEnabled(id)) << id;
    }
}

// A job that would take years says so in its progress window (here 20! on one thread), which
// is then stopped.
TEST(StoppedJob, LongJobSaysHowLongItWouldTake) {
    FakeDialogWindow window;
    CQuorvexDlg dialog;
    dialog.attachWindow(&window);
    dialog.OnInitDialog();
    window.texts[IDC_ELEMENTS_EDIT] = "20";
    window.texts[IDC_TIMES_EDIT] = "1";
    window.checks[IDC_CPU_THREADS_CHECK] = 0;
    window.texts[IDC_THREADS_EDIT] = "1";
    std::string shown;
    window.duringWait = [&] {
        if (window.waits.back() != runningJobText)
            return;
        // Until the workers' first steps give a time left.
        const auto deadline = std::chrono::steady_clock::now() + 1min;
        while ((shown = window.poll().text).find("time left: about") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        window.cancelWaits = 1; // Stop
    };
    dialog.OnBnClickedFind();
    dialog.attachWindow(nullptr);
    EXPECT_TRUE(shown.ends_with(" years on this machine.")) << shown;
    EXPECT_NE(shown.find("\nThis job would take about "), std::string::npos) << shown;
    ASSERT_FALSE(window.boxes.empty());
    EXPECT_EQ(window.boxes.back().text, "The benchmark was stopped.");
}

// A launch whose job comes back late from a thread of its own, whatever the monitor asks.
std::thread lateJobThread;
std::atomic<bool> lateJobCameBack{false};
bool launchComingBackLate(std::unique_ptr<BenchmarkJob> job, JobCompletion& completion, int*) {
    lateJobThread = std::thread([job = std::move(job), &completion]() mutable {
        std::this_thread::sleep_for(300ms);
        lateJobCameBack = true;
        completion.jobFinished(std::move(job));
    });
    return true;
}

// A dialog that ends while its job runs (Yes to the question, the window gone) keeps the job's
// completion until the job's thread has let go of it.
TEST(StoppedJob, DialogEndingWhileItsJobRunsWaitsForItsHandOver) {
    FakeDialogWindow window;
    auto dialog = std::make_unique<CQuorvexDlg>(DialogServices{.launchJob = launchComingBackLate});
    dialog->attachWindow(&window);
    dialog->OnInitDialog();
    window.texts[IDC_ELEMENTS_EDIT] = "5";
    window.duringWait = [&] {
        if (window.waits.back() != runningJobText)
            return;
        window.answers = {IDYES};
        EXPECT_TRUE(dialog->QueryEnd(IDCANCEL));
        window.cancelWaits = 1; // the window ends, and with it the wait
    };
    dialog->OnBnClickedFind();
    EXPECT_TRUE(dialog->isJobRunning()); // nothing more is shown as the dialog ends
    window.thread->close();              // the window has gone: the job's post is dropped
    dialog->attachWindow(nullptr);
    dialog.reset();
    EXPECT_TRUE(lateJobCameBack.load()); // the dialog's end waited for the job's hand-over
    lateJobThread.join();
}

// The skin's sweep, as far as the dialog sees it.
class FakeSweep final : public SweepControl {
public:
    bool running = false;
    int stops = 0;
    bool isSweepRunning() const override { return running; }
    void stopSweep() override {
        ++stops;
        running = false;
    }
};

TEST_F(MainDialog, FindIsRefusedWhileASweepRuns) {
    FakeSweep sweep;
    sweep.running = true;
    start({.launchJob = failOnLaunch, .computeCount = failOnCount});
    dialog->attachSweep(&sweep);
    typeInputs("5", "1", true, "");
    dialog->OnBnClickedFind();
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text,
              "A scaling chart is running. Find can start when it has finished.");
    EXPECT_EQ(window.boxes[0].caption, std::optional<std::string>("Error"));
    EXPECT_TRUE(window.enableOrder.empty());
    EXPECT_TRUE(dialog->hasWorkInFlight());
    dialog->attachSweep(nullptr);
}

// Enter, Escape and the close box end the dialog at once only while nothing runs; otherwise
// the user is asked, and Yes stops the work.
TEST_F(MainDialog, EndingAsksOnlyWhileWorkRuns) {
    const struct {
        const char* name;
        const char* work; // "", "sweep", "count" or "job"
        int answer;       // to the question, if it comes
        bool ends;
    } rows[] = {
        {"idle ends at once", "", IDYES, true},
        {"sweep, No keeps it", "sweep", IDNO, false},
        {"sweep, Yes stops it", "sweep", IDYES, true},
        {"count, Yes", "count", IDYES, true},
        {"job, No", "job", IDNO, false},
        {"job, Yes stops the job", "job", IDYES, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeDialogWindow rowWindow;
        const std::string work = row.work;
        CQuorvexDlg fresh({.computeCount = work == "count" ? countUntilCancelled : nullptr});
        FakeSweep sweep;
        fresh.attachWindow(&rowWindow);
        fresh.attachSweep(&sweep);
        fresh.OnInitDialog();
        sweep.running = work == "sweep";
        std::optional<bool> ended;
        std::vector<FakeDialogWindow::Box> asked;
        const auto end = [&] {
            const std::size_t before = rowWindow.boxes.size();
            rowWindow.answers = {row.answer};
            ended = fresh.QueryEnd(IDCANCEL);
            asked.assign(rowWindow.boxes.begin() + static_cast<std::ptrdiff_t>(before),
                         rowWindow.boxes.end());
        };
        if (work == "count" || work == "job") {
            rowWindow.texts[IDC_ELEMENTS_EDIT] = work == "count" ? "1000000" : "12";
            rowWindow.texts[IDC_TIMES_EDIT] = "1000";
            rowWindow.duringWait = [&] {
                const bool ours = rowWindow.waits.back() ==
                                  (work == "count" ? computingCountText : runningJobText);
                if (!ours || ended)
                    return;
                end();
                // A Yes ends the wait as the window ends (TemplateDialog::done); after a No the
                // test presses Stop, so that the job ends soon.
                rowWindow.cancelWaits = 1;
            };
            fresh.OnBnClickedFind();
        } else {
            end();
        }
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(*ended, row.ends);
        if (work.empty()) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, "A benchmark is running. Stop it and quit?");
            EXPECT_EQ(asked[0].buttons, MessageBoxButtons::yesNo);
        }
        EXPECT_EQ(sweep.stops, work == "sweep" && row.ends ? 1 : 0);
        if (work == "job" && row.ends) {
            // The dialog shows nothing more as it ends: the confirmation and the question only.
            EXPECT_EQ(rowWindow.boxes.size(), 2u);
            // The job honours the stop and comes back (a window that has gone drops it).
            EXPECT_TRUE(rowWindow.thread->runNext(60s)) << "the job went on after Yes";
        }
        if (work != "sweep") {
            EXPECT_TRUE(countsEnd(fresh)) << "the work went on after Yes";
        }
        fresh.attachSweep(nullptr);
        fresh.attachWindow(nullptr);
    }
}

// What each state of the Find command's job does with each event. The dialog is driven into
// the state through the fake window (the wait whose text shows it; ending by a Yes while the
// job runs), the event comes there, and its boxes, its answer and the state after it show
// what it did. The job is real and long (12! a thousand times), ended by Stop or by the Yes.
TEST(JobStates, EachStateAcceptsOnlyItsEvents) {
    enum class Event { find, sweep, quitNo, quitYes, jobBack };
    const std::string quitQuestion(quitWhileRunningMessage);
    const std::string sweepRefusal(sweepWhileJobRunsMessage);
    // clang-format off
    const struct {
        const char* name;
        JobState in;
        Event event;
        std::optional<bool> answer; // of SweepMayStart or QueryEnd
        std::string box;            // the one box that the event shows; empty: none
        JobState after;
    } rows[] = {
        {"idle: a sweep may start",             JobState::idle,     Event::sweep,   true,  "",           JobState::idle},
        {"idle: a stray return is dropped",     JobState::idle,     Event::jobBack, {},    "",           JobState::idle},
        {"counting: Find is refused",           JobState::counting, Event::find,    {},    "",           JobState::counting},
        {"counting: a sweep is refused",        JobState::counting, Event::sweep,   false, sweepRefusal, JobState::counting},
        {"counting: quitting asks",             JobState::counting, Event::quitNo,  false, quitQuestion, JobState::counting},
        {"counting: a stray return is dropped", JobState::counting, Event::jobBack, {},    "",           JobState::counting},
        {"running: Find is refused",            JobState::running,  Event::find,    {},    "",           JobState::running},
        {"running: a sweep is refused",         JobState::running,  Event::sweep,   false, sweepRefusal, JobState::running},
        {"running: quitting asks",              JobState::running,  Event::quitNo,  false, quitQuestion, JobState::running},
        {"running: Yes ends",                   JobState::running,  Event::quitYes, true,  quitQuestion, JobState::ending},
        {"stopping: Find is refused",           JobState::stopping, Event::find,    {},    "",           JobState::stopping},
        {"stopping: a sweep is refused",        JobState::stopping, Event::sweep,   false, sweepRefusal, JobState::stopping},
        {"stopping: quitting asks",             JobState::stopping, Event::quitNo,  false, quitQuestion, JobState::stopping},
        {"stopping: Yes ends",                  JobState::stopping, Event::quitYes, true,  quitQuestion, JobState::ending},
        {"ending: Find is refused",             JobState::ending,   Event::find,    {},    "",           JobState::ending},
        {"ending: the job's return is dropped", JobState::ending,   Event::jobBack, {},    "",           JobState::ending},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeDialogWindow window;
        CQuorvexDlg dialog(
            {.computeCount = row.in == JobState::counting ? countUntilCancelled : nullptr});
        dialog.attachWindow(&window);
        dialog.OnInitDialog();
        window.texts[IDC_ELEMENTS_EDIT] = row.in == JobState::counting ? "1000000" : "12";
        window.texts[IDC_TIMES_EDIT] = "1000";

        std::optional<JobState> reached, after;
        std::optional<bool> answer;
        std::vector<std::string> shown;
        const auto fire = [&] {
            reached = dialog.jobState();
            const std::size_t boxes = window.boxes.size();
            const std::size_t waits = window.waits.size();
            switch (row.event) {
            case Event::find:
                dialog.OnBnClickedFind();
                break;
            case Event::sweep:
                answer = dialog.SweepMayStart();
                break;
            case Event::quitNo:
            case Event::quitYes:
                window.answers = {row.event == Event::quitYes ? IDYES : IDNO};
                answer = dialog.QueryEnd(IDCANCEL);
                break;
            case Event::jobBack:
                if (row.in == JobState::ending) {
                    EXPECT_TRUE(window.thread->runNext(60s)) << "the stopped job never came back";
                } else {
                    auto stray = std::make_unique<BenchmarkJob>();
                    stray->failure = JobFailure::outOfMemory;
                    EXPECT_EQ(dialog.OnBenchmarkDone(std::move(stray)), 0);
                }
                break;
            }
            after = dialog.jobState();
            EXPECT_EQ(window.waits.size(), waits) << "the event started a wait";
            for (std::size_t i = boxes; i < window.boxes.size(); ++i)
                shown.push_back(window.boxes[i].text);
        };
        // The wait that shows the state; ending is reached by a Yes in the running wait.
        const std::string_view waitOfState = row.in == JobState::counting   ? computingCountText
                                             : row.in == JobState::stopping ? stoppingJobText
                                                                            : runningJobText;
        window.duringWait = [&] {
            const std::string& shows = window.waits.back();
            if (reached)
                return;
            if (row.in == JobState::stopping && shows == runningJobText) {
                window.cancelWaits = 1; // Stop
                return;
            }
            if (shows != waitOfState)
                return;
            if (row.in == JobState::ending) {
                window.answers = {IDYES};
                EXPECT_TRUE(dialog.QueryEnd(IDCANCEL));
                window.cancelWaits = 1; // the window ends, and with it the wait
                return;
            }
            window.cancelWaits = 2; // a wait that the event wrongly starts ends at once
            fire();
            // Then the wait goes on: the count is cancelled, the running job stopped, a
            // stopping one comes back by itself; after a Yes the window ends the wait.
            window.cancelWaits =
                row.in == JobState::stopping && row.event != Event::quitYes ? 0 : 1;
        };
        if (row.in == JobState::idle) {
            fire();
        } else {
            window.answers = {IDOK}; // the confirmation
            dialog.OnBnClickedFind();
            if (row.in == JobState::ending)
                fire();
        }
        ASSERT_TRUE(reached.has_value()) << "the state was never reached";
        EXPECT_EQ(*reached, row.in);
        EXPECT_EQ(after, row.after);
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(shown,
                  row.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.box});
        // Whatever it went on to, the work is over: a job still out comes back and is dropped.
        while (dialog.isJobRunning() && window.thread->runNext(60s)) {
        }
        EXPECT_FALSE(dialog.isJobRunning());
        EXPECT_TRUE(countsEnd(dialog));
        dialog.attachWindow(nullptr);
    }
}

// The job's progress window: the run in progress, the bar over warm-ups and runs, elapsed
// time and the time left at the pace so far.
TEST(JobProgressText, ReadingsFollowTheMonitor) {
    const struct {
        const char* name;
        JobMonitor::Snapshot snapshot;
        std::uint64_t elapsedUs;
        const char* text;
        int permille;
    } rows[] = {
        {"before the plan",
         {0, 0, 0, 0, 0.0},
         400000,
         "Running the benchmark\u2026\nElapsed: 0.4 s",
         -1},
        {"first run starting",
         {0, 0, 4, 0, 0.0},
         1000000,
         "Running the benchmark\u2026\nRun 1 of 4\nElapsed: 1.0 s, time left: estimating",
         0},
        {"within a run",
         {0, 0, 4, 1, 0.5},
         3000000,
         "Running the benchmark\u2026\nRun 2 of 4\nElapsed: 3.0 s, time left: about 5.0 s",
         375},
        {"warm-ups first",
         {2, 1, 2, 0, 0.0},
         2000000,
         "Running the benchmark\u2026\nWarm-up 2 of 2\nElapsed: 2.0 s, time left: about 6.0 s",
         250},
        {"all done",
         {0, 0, 3, 3, 0.0},
         9000000,
         "Running the benchmark\u2026\nRun 3 of 3\nElapsed: 9.0 s, time left: about 0.0 s",
         1000},
        {"a long job",
         {0, 0, 1, 0, 0.0001},
         60000000,
         "Running the benchmark\u2026\nRun 1 of 1\nElapsed: 1 min 00 s, time left: about 166 h "
         "39 min\nThis job would take about 6.9 days on this machine.",
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgressReading reading = jobProgressReading(row.snapshot, row.elapsedUs);
        EXPECT_EQ(reading.text, row.text);
        EXPECT_EQ(reading.permille, row.permille);
    }
}

// The count's wait: its text and the time since it began, a busy bar.
TEST(CountProgressText, SaysForHowLongTheCountHasRun) {
    const std::pair<std::uint64_t, std::string_view> rows[] = {
        {0, "Computing N!\u2026\nElapsed: 0.0 s"},
        {250'000, "Computing N!\u2026\nElapsed: 0.2 s"},
        {14'300'000, "Computing N!\u2026\nElapsed: 14 s"},
        {185'000'000, "Computing N!\u2026\nElapsed: 3 min 05 s"}};
    for (const auto& [elapsedUs, text] : rows) {
        const ProgressReading reading = countProgressReading(computingCountText, elapsedUs);
        EXPECT_EQ(reading.text, text);
        EXPECT_EQ(reading.permille, -1);
    }
}

// The Results box: the six lines first, then the warning; Details is the runner's --details
// text, Copy what the runner prints with --details, Save… its JSON and CSV.
TEST(ResultsBox, HoldsTheRunnersDetailsAndTheWholeCount) {
    BenchmarkJob job = fakeJob(4, {3000, 4500, 3030}, {2, 1, 3}); // a slow second run
    const RunStatistics statistics = computeRunStatistics(job);
    ASSERT_TRUE(statistics.warning.has_value());
    platform::MachineInfo machine;
    machine.cpuModel = "Example CPU";
    const ResultRecord record = makeResultRecord(job, 8, "24", machine);
    const std::string six = resultsText(resultsFieldsOf(job, 8), "24");

    const ReportBox box = resultsReportBox(record);
    EXPECT_EQ(box.text, six + "\n\n" + *statistics.warning);
    EXPECT_EQ(box.caption, std::optional<std::string_view>("Results"));
    EXPECT_EQ(box.details, detailsText(record));
    EXPECT_EQ(box.copyText, six + "\n\n" + detailsText(record));
    ASSERT_EQ(box.saves.size(), 3u);
    EXPECT_EQ(box.saves[0].content, resultJson(record).dump() + "\n");
    EXPECT_EQ(box.saves[1].content, runsCsv(record));
    EXPECT_EQ(box.saves[2].filter, "HTML page (*.html)");
    EXPECT_EQ(box.saves[2].content, history::resultHtmlPage(record, {.program = "Quorvex"}));

    // A count too long to show: the box shows its ends, Copy has every digit.
    const std::string huge = "3" + std::string(wholeCountLimit, '0');
    const ReportBox large = resultsReportBox(makeResultRecord(job, 8, huge, machine));
    EXPECT_NE(large.text.find(shownCount(huge)), std::string::npos);
    EXPECT_EQ(large.text.find(huge), std::string::npos);
    EXPECT_EQ(large.copyText.find(resultsText(resultsFieldsOf(job, 8), huge)), 0u);
}

// A folder of its own, removed afterwards, where $QUORVEX_HISTORY points meanwhile: the
// user's own history is never touched.
class TemporaryHistory {
public:
    TemporaryHistory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorvex-dialog-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        pointAt(path());
    }
    ~TemporaryHistory() {
        ::unsetenv("QUORVEX_HISTORY");
        std::filesystem::remove_all(folder_);
    }
    std::string path() const { return (folder_ / "history.sqlite").string(); }
    std::string folder() const { return folder_.string(); }
    static void pointAt(const std::string& file) { ::setenv("QUORVEX_HISTORY", file.c_str(), 1); }

private:
    std::filesystem::path folder_;
};

// "Save to history…" keeps the runner's JSON byte for byte under the label given (none when
// it is left empty) and answers with the id; a file that is no history is reported with its
// path and left as it was.
TEST(ResultsBox, SavesTheRunnersJsonToTheHistory) {
    const ReportBox box =
        resultsReportBox(makeResultRecord(fakeJob(4, {3000, 3100, 3050}, {2, 1, 3}), 8, "24", {}));
    ASSERT_TRUE(box.saveToHistory);
    const std::string json = box.saves[0].content.substr(0, box.saves[0].content.size() - 1);

    TemporaryHistory folder;
    const struct {
        const char* label;
        std::optional<std::string> kept;
        const char* answer;
    } rows[] = {
        {"before", "before", "Saved to the history as result 1."},
        {"", std::nullopt, "Saved to the history as result 2."},
    };
    for (const auto& row : rows) {
        const HistorySaveAnswer answer = box.saveToHistory(row.label);
        EXPECT_TRUE(answer.saved) << answer.text;
        EXPECT_EQ(answer.text, row.answer);
    }
    auto opened = history::History::open(folder.path(), false);
    ASSERT_TRUE(std::holds_alternative<history::History>(opened));
    auto& saved = std::get<history::History>(opened);
    for (std::int64_t id : {1, 2}) {
        SCOPED_TRACE(id);
        const auto entry = saved.entry(id);
        ASSERT_TRUE(std::holds_alternative<std::optional<history::HistoryEntry>>(entry));
        ASSERT_TRUE(std::get<std::optional<history::HistoryEntry>>(entry).has_value());
        EXPECT_EQ(std::get<std::optional<history::HistoryEntry>>(entry)->label, rows[id - 1].kept);
        const auto text = saved.resultJson(id);
        ASSERT_TRUE(std::holds_alternative<std::optional<std::string>>(text));
        EXPECT_EQ(std::get<std::optional<std::string>>(text), json);
    }

    const std::string other = folder.folder() + "/notes.txt";
    std::FILE* file = std::fopen(other.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not a history\n", file);
    std::fclose(file);
    TemporaryHistory::pointAt(other);
    const HistorySaveAnswer refused = box.saveToHistory("after");
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.text, "the history \"" + other +
                                "\" is not a history (not an SQLite database); it was left as "
                                "it is");
    EXPECT_EQ(std::filesystem::file_size(other), 14u);
}

std::optional<std::string> countOfAMillionDigits(std::uint32_t, const std::atomic<bool>&) {
    return "8" + std::string(999999, '0');
}

TEST_F(MainDialog, LargeCountOffersCopyAndSaveOfTheWholeNumber) {
    start({.launchJob = failOnLaunch, .computeCount = countAsScripted});
    typeInputs("4", "1", true, "");
    window.answers = {IDCANCEL};
    dialog->OnBnClickedFind(); // a small count: a plain confirmation
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_TRUE(window.boxes[0].copyText.empty());
    EXPECT_TRUE(window.boxes[0].saves.empty());
    // The question and the digit count stay below the number; its Copy and Save… are the
    // window's to offer when the number scrolls.
    ASSERT_TRUE(window.boxes[0].longNumber.has_value());
    EXPECT_EQ(window.boxes[0].longNumber->linesBelow, 2u);
    EXPECT_EQ(window.boxes[0].longNumber->copyText, "24");
    ASSERT_EQ(window.boxes[0].longNumber->saves.size(), 1u);
    EXPECT_EQ(window.boxes[0].longNumber->saves[0].filter, "Text (*.txt)");
    EXPECT_EQ(window.boxes[0].longNumber->saves[0].content, "24\n");

    scriptedCount = countOfAMillionDigits;
    window.answers = {IDCANCEL};
    dialog->OnBnClickedFind();
    ASSERT_EQ(window.boxes.size(), 2u);
    const FakeDialogWindow::Box& box = window.boxes[1];
    const std::string whole = "8" + std::string(999999, '0');
    EXPECT_EQ(box.text, confirmationText(whole));
    EXPECT_NE(box.text.find("8" + std::string(countEdgeDigits - 1, '0') + " \u2026 "),
              std::string::npos);
    EXPECT_NE(box.text.find("\nN! has 1,000,000 digits\n"), std::string::npos);
    EXPECT_LT(box.text.size(), 3 * countEdgeDigits);
    EXPECT_EQ(box.copyText, whole);
    ASSERT_EQ(box.saves.size(), 1u);
    EXPECT_EQ(box.saves[0].content, whole + "\n");
    EXPECT_EQ(dialog->m_strTotal, whole);
}

// The real count at a size whose product and text take seconds: a cancel set while it runs
// ends the thread soon, whichever part it is in. The rows are placed by the count's own
// progress: its readings of the cancellation are counted once, product and text apart, and each
// row's cancel is set from this thread once the count has reached a given reading.
TEST(CancellableCount, EndsSoonAfterItsCancel) {
    constexpr std::uint32_t n = 3000000; // 18 million digits: the text takes seconds
    bignum::test_support::CancellationReadings readings;
    std::uint64_t productReadings = 0;
    std::uint64_t textReadings = 0;
    {
        bignum::BigInteger product;
        ASSERT_TRUE(factorial(product, n, readings.cancellation()));
        productReadings = readings.readings();
        readings.restart();
        ASSERT_TRUE(bignum::toDecimalString(product, readings.cancellation()).has_value());
        textReadings = readings.readings();
    }
    std::printf("%u!: %llu readings in the product, %llu in the text\n", n,
                static_cast<unsigned long long>(productReadings),
                static_cast<unsigned long long>(textReadings));
    ASSERT_GT(productReadings, 10u);
    ASSERT_GT(textReadings, 10u);
    const struct {
        const char* name;
        std::uint64_t atReading;
    } rows[] = {
        {"in the product", productReadings / 2},
        {"early in the text", productReadings + textReadings / 10},
        {"late in the text", productReadings + textReadings * 9 / 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        readings.restart(row.atReading);
        std::optional<std::string> text = "unset";
        std::atomic<bool> ended{false};
        std::thread count([&] {
            text = countTextUnlessCancelled(n, readings.cancellation());
            ended = true;
            readings.finish();
        });
        if (!readings.waitForReading()) {
            count.join();
            ADD_FAILURE() << "the count ended before its cancel";
            continue;
        }
        const auto cancelled = std::chrono::steady_clock::now();
        readings.cancel = true;
        while (!ended.load() && std::chrono::steady_clock::now() - cancelled < 2s)
            std::this_thread::sleep_for(1ms);
        const auto took = std::chrono::steady_clock::now() - cancelled;
        const bool endedInTime = ended.load();
        count.join(); // a count that goes on is a failure below, not a hang
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        std::printf("%s (cancel at reading %llu): the count ended %lld ms later\n", row.name,
                    static_cast<unsigned long long>(row.atReading), static_cast<long long>(tookMs));
        // 0.2 s on a quiet machine; the bound allows for a loaded one.
        EXPECT_TRUE(endedInTime) << "still counting " << tookMs << " ms after the cancel";
        EXPECT_FALSE(text.has_value()); // the flag reaches the text as well as the product
    }
}

} // namespace
