#include "app/core/QuorvexDlg.h"

#include "app/core/AboutDlg.h"
#include "app/core/CountUnlessCancelled.h"
#include "app/core/JobProgressText.h"
#include "app/core/ResultsBox.h"
#include "bignum/DecimalText.h"
#include "engine/Coordinator.h"
#include "engine/CoordinatorServices.h"
#include "engine/Factorial.h"
#include "engine/FactorialSize.h"
#include "engine/ScalingSweep.h"
#include "inputs/CountText.h"
#include "inputs/FindInputs.h"
#include "inputs/FindMessages.h"
#include "platform/MachineInfo.h"
#include "platform/Memory.h"
#include "platform/Processors.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

// The dialog's boxes as the Find command reads them, each only when its check asks for it.
class DialogInputs final : public FindInputSource {
public:
    explicit DialogInputs(const CQuorvexDlg& dialog) noexcept : dialog_(dialog) {}
    std::string elementsText() const override { return dialog_.m_editElements.text(); }
    std::string timesText() const override { return dialog_.m_editTimes.text(); }
    bool threadsFromProcessors() const override {
        return dialog_.m_chkCpuThreads.checkState() != BST_UNCHECKED;
    }
    std::string threadsText() const override { return dialog_.m_editThreads.text(); }

private:
    const CQuorvexDlg& dialog_;
};

bool launchWithDefaults(std::unique_ptr<BenchmarkJob> job, JobCompletion& completion,
                        int* startError) {
    return launchBenchmark(std::move(job), completion, nullptr, CoordinatorServices{}, startError);
}

// What the dialog says when the job's own thread was refused: for want of memory the job's
// memory text, as a refused worker thread gives it; otherwise that the system refused it.
std::string launchRefusalText(int startError) {
    if (startError == ENOMEM)
        return jobFailureText(JobFailure::outOfMemory);
    return std::string(jobThreadRefusedMessage);
}

// What a count thread hands back, and the flag that abandons it.
struct CountResult {
    std::atomic<bool> cancel{false};
    std::optional<std::string> text; // written on the count thread before it posts
    bool outOfMemory = false;
};

} // namespace

// Takes the finished job on the coordinator thread and posts it to the dialog's thread as
// WM_BENCHMARK_DONE. The dialog owns it, and lets it go only once the coordinator's last use of
// it, jobFinished, is over (waitForHandOver): once the job is back, or, when the dialog ends
// while its job runs, after it has told the job to stop.
class CQuorvexDlg::JobReturn final : public JobCompletion {
public:
    JobReturn(std::shared_ptr<DialogThread> thread, CQuorvexDlg& dialog,
              std::shared_ptr<JobMonitor> monitor)
        : thread_(std::move(thread)), dialog_(dialog), monitor_(std::move(monitor)) {}

    void jobFinished(std::unique_ptr<BenchmarkJob> job) override {
        // The call runs only while the window is shown, and the window never outlives the
        // dialog: dialog_ is alive whenever it runs. The job points at the monitor, which goes
        // along until the job has been released.
        thread_->post([&dialog = dialog_, monitor = monitor_, job = std::move(job)]() mutable {
            dialog.OnBenchmarkDone(std::move(job));
        });
        const std::lock_guard lock(mutex_);
        handedOver_ = true;
        // Notified under the lock: the owner cannot return from its wait, and so destroy this
        // object, before this thread has let go of the mutex, its last use of it.
        handedOverEvent_.notify_one();
    }

    void waitForHandOver() {
        std::unique_lock lock(mutex_);
        handedOverEvent_.wait(lock, [this] { return handedOver_; });
    }

private:
    std::shared_ptr<DialogThread> thread_;
    CQuorvexDlg& dialog_;
    std::shared_ptr<JobMonitor> monitor_;
    std::mutex mutex_;
    std::condition_variable handedOverEvent_;
    bool handedOver_ = false;
};

std::optional<std::string> cancellableCountText(std::uint32_t n, const std::atomic<bool>& cancel) {
    return countTextUnlessCancelled(n, cancel);
}

std::optional<std::string> countTextUnlessCancelled(std::uint32_t n, bignum::Cancellation cancel) {
    bignum::BigInteger total;
    if (!factorial(total, n, cancel))
        return std::nullopt;
    return bignum::toDecimalString(total, cancel);
}

namespace {

DialogServices withDefaults(DialogServices services) {
    if (services.launchJob == nullptr)
        services.launchJob = launchWithDefaults;
    if (services.computeCount == nullptr)
        services.computeCount = cancellableCountText;
    if (services.availableMemory == nullptr)
        services.availableMemory = platform::availableMemoryBytes;
    return services;
}

} // namespace

CQuorvexDlg::CQuorvexDlg(const DialogServices& services)
    : CDialog(IDD), m_hIcon(loadIcon(IDR_MAINFRAME)), m_services(withDefaults(services)),
      m_countsInFlight(std::make_shared<std::atomic<int>>(0)) {}

CQuorvexDlg::~CQuorvexDlg() {
    // A job still out holds this dialog's completion: it stops at its workers' next check and
    // lets go of the completion before the completion goes.
    if (m_jobReturn != nullptr) {
        m_jobMonitor->requestStop();
        m_jobReturn->waitForHandOver();
    }
}

void CQuorvexDlg::DoDataExchange(CDataExchange& exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_CPU_THREADS_CHECK, m_chkCpuThreads);
    DDX_Control(exchange, IDC_ELEMENTS_EDIT, m_editElements);
    DDX_Control(exchange, IDC_THREADS_EDIT, m_editThreads);
    DDX_Control(exchange, IDC_THREADS_LABEL, m_lblThreads);
    DDX_Control(exchange, IDC_TIMES_EDIT, m_editTimes);
    DDX_Control(exchange, IDC_FIND, m_btnFind);
}

bool CQuorvexDlg::OnInitDialog() {
    CDialog::OnInitDialog(); // binds the controls
    DialogWindow& window = *this->window();

    // The About command goes into the window's context menu (right click, the Menu key,
    // Shift+F10), after a separator.
    const std::string_view about = loadString(IDS_ABOUTBOX);
    if (!about.empty()) {
        window.appendMenuSeparator();
        window.appendMenuItem(IDM_ABOUTBOX, about);
    }
    // The skin shows m_hIcon as the window's icon; nothing to set here.

    m_chkCpuThreads.setCheckState(BST_CHECKED);
    m_editThreads.enable(false);
    m_lblThreads.enable(false);

    m_nProcessors = static_cast<std::int32_t>(platform::processorCount());
    m_editThreads.setText(std::to_string(m_nProcessors));
    m_editTimes.setText(std::to_string(m_nTimes));
    return true; // the focus goes to the N box, the first of the tab order
}

void CQuorvexDlg::OnSysCommand(std::uint32_t nID) {
    // Only the dialog's own menu commands arrive here.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        window()->runModal(about);
    }
}

void CQuorvexDlg::OnBnClickedCpuThreads() {
    applyThreadsRule();
}

void CQuorvexDlg::applyThreadsRule() {
    const bool typedThreads = m_chkCpuThreads.checkState() == BST_UNCHECKED;
    m_editThreads.enable(typedThreads);
    m_lblThreads.enable(typedThreads);
}

bool CQuorvexDlg::checkInputs(FindInputs& inputs) {
    DialogWindow& window = *this->window();
    if (const std::optional<InputRefusal> refusal =
            checkFindInputs(DialogInputs(*this), m_nProcessors, inputs)) {
        window.messageBox(refusal->message, refusal->caption, MessageBoxButtons::ok);
        return false;
    }
    const auto n = static_cast<std::uint32_t>(inputs.elements);
    const std::uint64_t available = m_services.availableMemory();
    const auto threads = static_cast<std::uint32_t>(inputs.threads);
    std::optional<std::string> tooBig = factorialSizeRefusal(n, available);
    if (!tooBig)
        tooBig = threadCountRefusal(n, threads, available);
    if (tooBig) {
        window.messageBox(*tooBig, errorCaption, MessageBoxButtons::ok);
        return false;
    }
    return true;
}

bool CQuorvexDlg::QueryEnd(int) {
    if (!isWorking())
        return true;
    if (window()->messageBox(quitWhileRunningMessage, std::nullopt, MessageBoxButtons::yesNo) !=
        IDYES)
        return false;
    // The count's wait ends with the dialog, which abandons the count; the job and the sweep
    // are told here. The dialog's end waits for the job's thread to let go of it (at the
    // workers' next check); the sweep's window joins its own thread.
    m_state = JobState::ending;
    if (m_jobMonitor != nullptr)
        m_jobMonitor->requestStop();
    if (m_sweep != nullptr && m_sweep->isSweepRunning())
        m_sweep->stopSweep();
    return true;
}

bool CQuorvexDlg::isWorking() const noexcept {
    const bool findWorks = m_state == JobState::counting || m_state == JobState::running ||
                           m_state == JobState::stopping;
    return findWorks || (m_sweep != nullptr && m_sweep->isSweepRunning());
}

bool CQuorvexDlg::step(JobState from, JobState to) noexcept {
    if (m_state != from)
        return false;
    m_state = to;
    return true;
}

bool CQuorvexDlg::ValidateAndConfirm() {
    if (m_sweep != nullptr && m_sweep->isSweepRunning()) {
        // Two benchmarks at once would share the processors and distort both.
        window()->messageBox(findWhileSweepRunsMessage, errorCaption, MessageBoxButtons::ok);
        return false;
    }
    FindInputs inputs{m_nElements, m_nTimes, m_nThreads};
    const bool accepted = checkInputs(inputs);
    // The members take what the checks read before any failure.
    m_nElements = inputs.elements;
    m_nTimes = inputs.times;
    m_nThreads = inputs.threads;
    if (!accepted)
        return false;

    std::optional<std::string> count =
        countTextWithProgress(static_cast<std::uint32_t>(m_nElements));
    if (!count)
        return false; // as a Cancel at the confirmation
    m_strTotal = std::move(*count);
    if (!step(JobState::counting, JobState::confirming))
        return false; // ending
    const bool confirmed = window()->reportBox(confirmationReportBox(m_strTotal)) == IDOK;
    if (!confirmed)
        step(JobState::confirming, JobState::idle);
    return confirmed;
}

bool CQuorvexDlg::SweepMayStart() {
    // Counting and confirming too: Find is about to start a job, which would share the
    // processors with the sweep.
    if (!isJobRunning() && m_state != JobState::counting && m_state != JobState::confirming)
        return true;
    window()->messageBox(sweepWhileJobRunsMessage, errorCaption, MessageBoxButtons::ok);
    return false;
}

std::optional<SweepSettings> CQuorvexDlg::ScalingChartSettings() {
    if (!SweepMayStart())
        return std::nullopt;
    FindInputs inputs{m_nElements, m_nTimes, m_nThreads};
    if (!checkInputs(inputs))
        return std::nullopt;
    SweepSettings settings;
    settings.n = static_cast<std::uint32_t>(inputs.elements);
    settings.runs = static_cast<std::uint32_t>(inputs.times);
    settings.maxThreads = static_cast<std::uint32_t>(inputs.threads);
    return settings;
}

std::optional<std::string> CQuorvexDlg::countTextWithProgress(std::uint32_t n) {
    DialogWindow& window = *this->window();
    // Shared with the count thread, which may outlive this call (and the dialog) when the wait
    // is abandoned; the thread touches nothing else of the dialog's.
    auto result = std::make_shared<CountResult>();
    m_countsInFlight->fetch_add(1);
    try {
        std::thread([result, inFlight = m_countsInFlight, thread = window.dialogThread(),
                     compute = m_services.computeCount, n, &window] {
            try {
                result->text = compute(n, result->cancel);
            } catch (const std::bad_alloc&) {
                result->outOfMemory = true;
            }
            // An abandoned wait has set cancel before this call can run: it then ends nothing (a
            // later wait may be in progress).
            thread->post([result, &window] {
                if (!result->cancel.load())
                    window.endProgress();
            });
            inFlight->fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        // No thread, so no count will come back.
        m_countsInFlight->fetch_sub(1);
        window.messageBox(jobThreadRefusedMessage, errorCaption, MessageBoxButtons::ok);
        return std::nullopt;
    }

    step(JobState::idle, JobState::counting);
    const auto started = std::chrono::steady_clock::now();
    const bool finished = window.waitWithProgress(ProgressWait{
        computingCountText, "Cancel", false, [started] {
            const auto elapsed = std::chrono::steady_clock::now() - started;
            return countProgressReading(
                computingCountText,
                static_cast<std::uint64_t>(
                    std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
        }});
    if (!finished) {
        result->cancel.store(true);
        step(JobState::counting, JobState::idle);
        return std::nullopt;
    }
    if (result->outOfMemory) {
        step(JobState::counting, JobState::idle);
        window.messageBox(countOutOfMemoryMessage, errorCaption, MessageBoxButtons::ok);
        return std::nullopt;
    }
    if (!result->text)
        step(JobState::counting, JobState::idle); // a count service that gave up
    return std::move(result->text);
}

void CQuorvexDlg::OnBnClickedFind() {
    // The page's controls take no input during a wait, but the rule is the dialog's own.
    if (m_state != JobState::idle)
        return;
    if (!ValidateAndConfirm() || !launchConfirmedJob())
        return;
    waitForJob();
    if (m_state == JobState::reporting)
        reportJob();
}

bool CQuorvexDlg::launchConfirmedJob() {
    auto job = makeJob({.n = static_cast<std::uint32_t>(m_nElements),
                        .times = static_cast<std::uint32_t>(m_nTimes),
                        .threads = static_cast<std::uint32_t>(m_nThreads)});

    m_jobStarted = std::chrono::system_clock::now();
    m_jobMonitor = std::make_shared<JobMonitor>();
    job->monitor = m_jobMonitor.get();

    EnableControls(false);
    step(JobState::confirming, JobState::running);
    m_jobReturn = std::make_unique<JobReturn>(window()->dialogThread(), *this, m_jobMonitor);
    int startError = 0;
    if (m_services.launchJob(std::move(job), *m_jobReturn, &startError))
        return true;
    // No thread, so nothing will ever come back: without this the dialog would stay disabled
    // for good. The launch has released the job and will never call completion.
    m_jobReturn.reset();
    m_jobMonitor.reset();
    step(JobState::running, JobState::idle);
    window()->messageBox(launchRefusalText(startError), errorCaption, MessageBoxButtons::ok);
    EnableControls(true);
    return false;
}

void CQuorvexDlg::waitForJob() {
    DialogWindow& window = *this->window();
    const auto launched = std::chrono::steady_clock::now();
    ProgressWait wait{
        runningJobText, stopButtonText, true, [monitor = m_jobMonitor, launched] {
            const auto elapsed = std::chrono::steady_clock::now() - launched;
            return jobProgressReading(
                monitor->snapshot(),
                static_cast<std::uint64_t>(
                    std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
        }};
    // The job's return (reporting) and a Yes to quitting (ending) each end the wait.
    while (m_state == JobState::running || m_state == JobState::stopping) {
        if (window.waitWithProgress(wait))
            continue;
        // Stop or Escape: the workers end at their next check, and the job comes back soon.
        // Pressed again while stopping, the wait goes on.
        if (step(JobState::running, JobState::stopping)) {
            m_jobMonitor->requestStop();
            wait = ProgressWait{stoppingJobText, stopButtonText, true};
        }
    }
}

std::intptr_t CQuorvexDlg::OnBenchmarkDone(std::unique_ptr<BenchmarkJob> job) {
    // The coordinator has let go of the job and of this dialog.
    if (m_jobReturn != nullptr) {
        m_jobReturn->waitForHandOver(); // at most the few instructions after its post
        m_jobReturn.reset();
    }
    if (step(JobState::running, JobState::reporting) ||
        step(JobState::stopping, JobState::reporting)) {
        m_returnedJob = std::move(job);
        window()->endProgress();
    }
    // Otherwise (ending above all) the job is dropped here: nothing more is shown.
    return 0;
}

void CQuorvexDlg::reportJob() {
    DialogWindow& window = *this->window();
    const std::unique_ptr<BenchmarkJob> job = std::move(m_returnedJob);
    if (job->failure == JobFailure::stopped) {
        window.messageBox(text(JobFailure::stopped), resultsCaption, MessageBoxButtons::ok);
    } else if (job->failure != JobFailure::none) {
        // durationMs is no measurement then: report what failed instead of a result.
        window.messageBox(jobFailureText(job->failure), errorCaption, MessageBoxButtons::ok);
    } else {
        window.reportBox(
            resultsReportBox(makeResultRecord(std::move(*job), m_nProcessors, m_strTotal,
                                              platform::collectMachineInfo(m_jobStarted))));
    }
    m_jobMonitor.reset();
    EnableControls(true);
    step(JobState::reporting, JobState::idle);
}

void CQuorvexDlg::EnableControls(bool enable) {
    m_btnFind.enable(enable);
    m_chkCpuThreads.enable(enable);
    m_editElements.enable(enable);
    m_editThreads.enable(enable);
    m_lblThreads.enable(enable);
    m_editTimes.enable(enable);
    if (enable)
        applyThreadsRule();
}

bool CQuorvexDlg::hasWorkInFlight() const noexcept {
    return isJobRunning() || m_countsInFlight->load() > 0 ||
           (m_sweep != nullptr && m_sweep->isSweepRunning());
}
