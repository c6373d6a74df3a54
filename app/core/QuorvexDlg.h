#pragma once

#include "app/core/Controls.h"
#include "app/core/Dialog.h"
#include "app/core/Resources.h"
#include "engine/BenchmarkJob.h"
#include "engine/JobMonitor.h"
#include "engine/Launch.h"
#include "inputs/FindInputs.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Light on purpose: the Qt windows include this header, and moc reads it with them, so what the
// rules use of the sweep is only declared here.
struct SweepSettings; // engine/ScalingSweep.h

// The main dialog: N, the thread count (the processor count or a typed one), the number of
// runs and the Find command, which checks them, computes N! off the dialog's thread, asks for
// confirmation with the count and launches a benchmark job. The job comes back to the dialog's
// thread as WM_BENCHMARK_DONE and is reported in the Results box.
//
// The window connects its controls straight to the handlers: a click or double click of the
// check box to OnBnClickedCpuThreads, a click of Find to OnBnClickedFind, a chosen window-menu
// command to OnSysCommand. The window manager draws the minimised window and its drag image
// here, so there is no OnPaint or OnQueryDragIcon.
//
// The dialog's job is in one JobState at a time (below); while it runs, the six input controls
// are disabled and the job's progress window is up, so at most one job exists at a time. A
// running scaling chart refuses Find, as a job refuses the chart. Enter, Escape and the close
// box end the program at once only while nothing runs; otherwise they ask first, and a Yes
// stops the work.

// Where the Find command's job is. Find walks it idle → counting → confirming → running
// (→ stopping) → reporting → idle; a refused input, a cancelled count, a Cancel at the
// confirmation or a refused launch goes back to idle. A Yes to quitting while work runs goes
// to ending, from every state, and stays there. What each state accepts:
//   Find:            idle only; refused (ignored) in every other state.
//   "Scaling chart…": refused with a box while counting or confirming (Find is about to
//                    start a job) and while a job is out (running, stopping, or ending before
//                    the job is back); accepted otherwise.
//   quitting:        asks in counting, running and stopping (and while a sweep runs);
//                    at once otherwise.
//   Stop:            running → stopping; in stopping the wait goes on.
//   the job's return: running or stopping → reporting; dropped in every other state (ending
//                    above all: the dialog shows nothing more).
enum class JobState { idle, counting, confirming, running, stopping, reporting, ending };

// The scaling chart's sweep as the dialog sees it: the skin runs it; the dialog refuses Find
// while it runs and stops it when the program ends.
class SweepControl {
public:
    // True from the sweep's start until its last job has come back (or it has been stopped).
    virtual bool isSweepRunning() const = 0;
    // Stops the sweep: its running job ends at its workers' next check, no further job starts.
    virtual void stopSweep() = 0;

protected:
    ~SweepControl() = default;
};

// What the dialog asks of the world outside its window, given to it at construction; a member
// left empty is the real service. Tests pass fakes, for instance a refused thread or a slow count.
struct DialogServices {
    // How the Find command launches the job (launchBenchmark); a refusal sets startError.
    using JobLauncher = bool (*)(std::unique_ptr<BenchmarkJob> job, JobCompletion& completion,
                                 int* startError);
    JobLauncher launchJob = nullptr;
    // How the count text of n! is computed, on a thread of its own; nullopt when cancel was set
    // first (cancellableCountText).
    using CountFunction = std::optional<std::string> (*)(std::uint32_t n,
                                                         const std::atomic<bool>& cancel);
    CountFunction computeCount = nullptr;
    // The memory that the count may use (platform::availableMemoryBytes).
    std::uint64_t (*availableMemory)() = nullptr;
};

class CQuorvexDlg final : public CDialog {
public:
    enum { IDD = IDD_QUORVEX_DIALOG };

    explicit CQuorvexDlg(const DialogServices& services = {});
    ~CQuorvexDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    // While a job, a count or a sweep runs: asks "A benchmark is running. Stop it and quit?";
    // Yes stops the work and lets the dialog end.
    bool QueryEnd(int result) override;

    // Handlers.
    void OnSysCommand(std::uint32_t nID);
    void OnBnClickedCpuThreads();
    void OnBnClickedFind();
    // WM_BENCHMARK_DONE: the finished job, handed back to the dialog's thread by a queued call.
    // While running or stopping it ends the Find command's wait, which then reports the job;
    // in any other state the job is dropped.
    std::intptr_t OnBenchmarkDone(std::unique_ptr<BenchmarkJob> job);

    // The skin's scaling chart, or nullptr; it must stay valid while attached.
    void attachSweep(SweepControl* sweep) noexcept { m_sweep = sweep; }

    // Reads and checks the inputs, computes the count text and asks for confirmation; true
    // means that the job is to start, and leaves the dialog confirming until it does.
    bool ValidateAndConfirm();
    // Enables or disables the six input controls; enabling applies the check-box rule.
    void EnableControls(bool enable);

    // What "Scaling chart…" sweeps: N, the runs and the thread count (the largest of the sweep)
    // from the boxes, checked as Find checks them but without changing the members that Find
    // keeps. nullopt after a box has said why not (a refused input, a size that cannot fit, or a
    // job still running, which would distort both measurements).
    std::optional<SweepSettings> ScalingChartSettings();
    // Whether a sweep may start now; false after a box has said why not (a job is running).
    // "Run again" in the chart asks it.
    bool SweepMayStart();

    JobState jobState() const noexcept { return m_state; }
    // True from the launch of a job until its WM_BENCHMARK_DONE has been handled.
    bool isJobRunning() const noexcept { return m_jobReturn != nullptr; }
    // True while a launched job, a count (abandoned ones included) or a sweep may still be at
    // work on another thread.
    bool hasWorkInFlight() const noexcept;

    IconHandle m_hIcon;
    std::int32_t m_nProcessors = 1;
    std::int32_t m_nThreads = 1;
    std::int32_t m_nElements = 1;
    std::int32_t m_nTimes = 1;
    std::string m_strTotal;
    CButton m_chkCpuThreads;
    CEdit m_editElements;
    CEdit m_editThreads;
    CStatic m_lblThreads;
    CEdit m_editTimes;
    CButton m_btnFind;

private:
    // Thread-count box and its label enabled exactly when the check box is not checked.
    void applyThreadsRule();
    // Reads and checks the inputs into inputs, then whether N! can fit in memory; false after a
    // box has shown the first refusal. Find and "Scaling chart…" share it.
    bool checkInputs(FindInputs& inputs);
    // The count text of n!, computed off the dialog's thread while the window waits with its
    // progress; nullopt when the wait was cancelled or the count failed (the error box has then
    // been shown).
    std::optional<std::string> countTextWithProgress(std::uint32_t n);
    // Launches the confirmed job: confirming → running, or back to idle after a box has said
    // why the system refused its thread.
    bool launchConfirmedJob();
    // Shows the running job's progress until it comes back; Stop (or Escape) asks it to stop.
    // Ends reporting, with the job in hand, or ending.
    void waitForJob();
    // The Results box for the job back, or what ended it instead; then the inputs come back:
    // reporting → idle. The one way into a report.
    void reportJob();
    // Moves the job from one state to the next; false, and no change, when it is no longer
    // in from (a Yes to quitting may have overtaken the step).
    bool step(JobState from, JobState to) noexcept;
    // A job, a count in the Find command or a sweep is running now.
    bool isWorking() const noexcept;

    class JobReturn;           // the launched job's completion
    DialogServices m_services; // every member set
    JobState m_state = JobState::idle;
    // The running job's monitor, shared with its completion so that it outlives the job.
    std::shared_ptr<JobMonitor> m_jobMonitor;
    // The running job's completion, from the launch until the job is back.
    std::unique_ptr<JobReturn> m_jobReturn;
    // The job back from its threads while reporting; empty in every other state.
    std::unique_ptr<BenchmarkJob> m_returnedJob;
    std::chrono::system_clock::time_point m_jobStarted; // for the report's machine details
    SweepControl* m_sweep = nullptr;
    // Count threads still running, abandoned ones included; shared with them.
    std::shared_ptr<std::atomic<int>> m_countsInFlight;
};

// The count text of n! (countTextOf), abandoned when cancel is set.
std::optional<std::string> cancellableCountText(std::uint32_t n, const std::atomic<bool>& cancel);

// Shown, with the error caption, when N! or its text ran out of memory.
inline constexpr std::string_view countOutOfMemoryMessage = "Not enough memory to compute N!.";

// Shown when "Scaling chart…" is chosen while a job runs.
inline constexpr std::string_view sweepWhileJobRunsMessage =
    "A benchmark is running. The scaling chart can start when it has finished.";
// Shown when Find is pressed while a scaling chart runs.
inline constexpr std::string_view findWhileSweepRunsMessage =
    "A scaling chart is running. Find can start when it has finished.";
// Asked (Yes, No) when the dialog is to end while work runs.
inline constexpr std::string_view quitWhileRunningMessage =
    "A benchmark is running. Stop it and quit?";

// The text of the progress window while N! is computed.
inline constexpr std::string_view computingCountText = "Computing N!\u2026";
