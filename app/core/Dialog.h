#pragma once

#include "app/core/DialogWindow.h"

class CDataExchange;

// A dialog's rules, apart from the window that shows them: the window is built from the
// template templateId(), attaches itself and then calls OnInitDialog, before it is shown.
class CDialog {
public:
    explicit CDialog(int templateId) noexcept : templateId_(templateId) {}
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    int templateId() const noexcept { return templateId_; }

    // Binds the controls (DoDataExchange). True asks the window to put the keyboard focus on the
    // first control of the tab order.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange& exchange);
    // Asked before the dialog ends by a key or the close box with result (IDOK or IDCANCEL);
    // false keeps it open. The rules may ask the user first.
    virtual bool QueryEnd(int result);

    // The window that shows the dialog, or nullptr; set by the window for its lifetime.
    void attachWindow(DialogWindow* window) noexcept { window_ = window; }
    DialogWindow* window() const noexcept { return window_; }

private:
    int templateId_;
    DialogWindow* window_ = nullptr;
};
