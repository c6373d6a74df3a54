#pragma once

#include "app/core/Controls.h"
#include "app/core/Dialog.h"
#include "platform/Thread.h"

#include <cstdint>
#include <span>
#include <string>

// The main dialog: N, the thread count (the processor count or a typed one), the number of
// runs and the Find command, which checks them, asks for confirmation with the count N! and
// starts a benchmark job on a thread of its own. The job comes back with WM_BENCHMARK_DONE and
// is reported in the Results box.
//
// Two states: idle, and running from a started job until its report has been closed; while
// running, the six input controls are disabled, so at most one job exists at a time.
class CQuorvexDlg : public CDialog {
public:
    enum { IDD = IDD_QUORVEX_DIALOG };

    CQuorvexDlg();
    ~CQuorvexDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    std::span<const MessageMapEntry> GetMessageMap() const override;

    // Message handlers, in the order of the message map.
    void OnSysCommand(std::uint32_t nID, std::intptr_t lParam);
    void OnPaint();
    IconHandle OnQueryDragIcon() const;
    void OnBnClickedCpuThreads();
    void OnBnClickedFind();
    std::intptr_t OnBenchmarkDone(std::uintptr_t wParam, std::intptr_t lParam);

    // Reads and checks the inputs, computes the count text and asks for confirmation; true
    // means that the job is to start.
    bool ValidateAndConfirm();
    // Enables or disables the six input controls; enabling applies the check-box rule.
    void EnableControls(bool enable);

    // True from the start of a job until its WM_BENCHMARK_DONE has been handled: the job's
    // threads may still be running and reporting to this dialog.
    bool isJobRunning() const noexcept { return m_bJobRunning; }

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

    // How the Find command starts the job's coordinator thread; tests replace it, for
    // instance to have the thread refused.
    using ThreadStarter = bool (*)(platform::ThreadProc proc, void* parameter);
    ThreadStarter startJobThread;

private:
    // Thread-count box and its label enabled exactly when the check box is not checked.
    void applyThreadsRule();

    bool m_bJobRunning = false;
};
