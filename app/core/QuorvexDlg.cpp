#include "app/core/QuorvexDlg.h"

#include "app/core/AboutDlg.h"
#include "app/core/CountText.h"
#include "app/core/DialogMessages.h"
#include "app/core/FindInputs.h"
#include "app/core/FindMessages.h"
#include "engine/Coordinator.h"
#include "platform/Processors.h"

#include <memory>

namespace {

bool startPlatformThread(platform::ThreadProc proc, void* parameter) {
    return platform::startThread(proc, parameter);
}

CQuorvexDlg& self(CDialog& dialog) {
    return static_cast<CQuorvexDlg&>(dialog);
}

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

// clang-format off
constexpr MessageMapEntry messageMap[] = {
    {WM_SYSCOMMAND, 0, 0, [](CDialog& d, std::uintptr_t w, std::intptr_t l) -> std::intptr_t {
        self(d).OnSysCommand(static_cast<std::uint32_t>(w), l); return 0; }},
    {WM_PAINT, 0, 0, [](CDialog& d, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        self(d).OnPaint(); return 0; }},
    {WM_QUERYDRAGICON, 0, 0, [](CDialog& d, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        return static_cast<std::intptr_t>(self(d).OnQueryDragIcon()); }},
    {WM_COMMAND, BN_CLICKED, IDC_CPU_THREADS_CHECK, [](CDialog& d, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        self(d).OnBnClickedCpuThreads(); return 0; }},
    {WM_COMMAND, BN_DOUBLECLICKED, IDC_CPU_THREADS_CHECK, [](CDialog& d, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        self(d).OnBnClickedCpuThreads(); return 0; }},
    {WM_COMMAND, BN_CLICKED, IDC_FIND, [](CDialog& d, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        self(d).OnBnClickedFind(); return 0; }},
    {WM_BENCHMARK_DONE, 0, 0, [](CDialog& d, std::uintptr_t w, std::intptr_t l) -> std::intptr_t {
        return self(d).OnBenchmarkDone(w, l); }},
};
// clang-format on

} // namespace

CQuorvexDlg::CQuorvexDlg()
    : CDialog(IDD), m_hIcon(loadIcon(IDR_MAINFRAME)), startJobThread(startPlatformThread) {}

CQuorvexDlg::~CQuorvexDlg() = default;

void CQuorvexDlg::DoDataExchange(CDataExchange& exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_CPU_THREADS_CHECK, m_chkCpuThreads);
    DDX_Control(exchange, IDC_ELEMENTS_EDIT, m_editElements);
    DDX_Control(exchange, IDC_THREADS_EDIT, m_editThreads);
    DDX_Control(exchange, IDC_THREADS_LABEL, m_lblThreads);
    DDX_Control(exchange, IDC_TIMES_EDIT, m_editTimes);
    DDX_Control(exchange, IDC_FIND, m_btnFind);
}

std::span<const MessageMapEntry> CQuorvexDlg::GetMessageMap() const {
    return messageMap;
}

bool CQuorvexDlg::OnInitDialog() {
    CDialog::OnInitDialog(); // binds the controls
    DialogWindow& window = *this->window();

    if (window.hasSystemMenu()) {
        const std::string_view about = loadString(IDS_ABOUTBOX);
        if (!about.empty()) {
            window.appendSystemMenuSeparator();
            window.appendSystemMenuItem(IDM_ABOUTBOX, about);
        }
    }
    window.setIcon(IconSize::big, m_hIcon);
    window.setIcon(IconSize::small, m_hIcon);

    m_chkCpuThreads.setCheckState(BST_CHECKED);
    m_editThreads.enable(false);
    m_lblThreads.enable(false);

    m_nProcessors = static_cast<std::int32_t>(platform::processorCount());
    m_editThreads.setText(std::to_string(m_nProcessors));
    m_editTimes.setText(std::to_string(m_nTimes));
    return true; // the focus goes to the N box, the first of the tab order
}

void CQuorvexDlg::OnSysCommand(std::uint32_t nID, std::intptr_t lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        window()->defaultSystemCommand(nID, lParam);
    }
}

void CQuorvexDlg::OnPaint() {
    DialogWindow& window = *this->window();
    if (!window.isMinimised()) {
        window.paintDefault();
        return;
    }
    window.eraseIconBackground();
    const IconMetrics icon = window.iconMetrics();
    const ClientRect rect = window.clientRect();
    const std::int32_t width = rect.right - rect.left;
    const std::int32_t height = rect.bottom - rect.top;
    // Centred with signed division, which truncates towards zero: a client area smaller than
    // the icon gives (-10, -10) for 10 x 10 and 32 x 32, not (-11, -11).
    const std::int32_t x = (width - icon.width + 1) / 2;
    const std::int32_t y = (height - icon.height + 1) / 2;
    window.drawIcon(x, y, m_hIcon);
}

IconHandle CQuorvexDlg::OnQueryDragIcon() const {
    return m_hIcon;
}

void CQuorvexDlg::OnBnClickedCpuThreads() {
    applyThreadsRule();
}

void CQuorvexDlg::applyThreadsRule() {
    const bool typedThreads = m_chkCpuThreads.checkState() == BST_UNCHECKED;
    m_editThreads.enable(typedThreads);
    m_lblThreads.enable(typedThreads);
}

bool CQuorvexDlg::ValidateAndConfirm() {
    DialogWindow& window = *this->window();
    FindInputs inputs{m_nElements, m_nTimes, m_nThreads};
    const std::optional<InputRefusal> refusal =
        checkFindInputs(DialogInputs(*this), m_nProcessors, inputs);
    // The members take what the checks read before any failure.
    m_nElements = inputs.elements;
    m_nTimes = inputs.times;
    m_nThreads = inputs.threads;
    if (refusal) {
        window.messageBox(refusal->message, refusal->caption, MessageBoxButtons::ok);
        return false;
    }

    m_strTotal = factorialCountText(static_cast<std::uint32_t>(m_nElements));
    return window.messageBox(confirmationText(m_strTotal), confirmationCaption,
                             MessageBoxButtons::okCancel) == IDOK;
}

void CQuorvexDlg::OnBnClickedFind() {
    if (!ValidateAndConfirm())
        return;

    auto job = std::make_unique<BenchmarkJob>(); // n = times = threads = 1, durationMs = 0
    job->n = static_cast<std::uint32_t>(m_nElements);
    job->threads = static_cast<std::uint32_t>(m_nThreads);
    job->times = static_cast<std::uint32_t>(m_nTimes);

    EnableControls(false);
    m_bJobRunning = true;
    if (startJobThread(BenchmarkThreadProc, job.get())) {
        job.release(); // the coordinator owns it until it posts WM_BENCHMARK_DONE
        return;
    }
    // No thread, so no message will ever come back: without this the dialog would stay
    // disabled for good.
    m_bJobRunning = false;
    window()->messageBox(jobThreadRefusedMessage, errorCaption, MessageBoxButtons::ok);
    job.reset();
    EnableControls(true);
}

std::intptr_t CQuorvexDlg::OnBenchmarkDone(std::uintptr_t wParam, std::intptr_t) {
    std::unique_ptr<BenchmarkJob> job(reinterpret_cast<BenchmarkJob*>(wParam));
    m_bJobRunning = false; // the coordinator has let go of the job and of this dialog

    DialogWindow& window = *this->window();
    if (job->failure != nullptr) {
        // durationMs is no measurement then: report what failed instead of a result.
        window.messageBox(jobFailureText(job->failure), errorCaption, MessageBoxButtons::ok);
    } else {
        const ResultsFields fields{job->n, job->threads, job->times, m_nProcessors,
                                   job->durationMs};
        window.messageBox(resultsText(fields, m_strTotal), resultsCaption, MessageBoxButtons::ok);
    }
    job.reset();
    EnableControls(true);
    return 0;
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
