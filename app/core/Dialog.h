#pragma once

#include "app/core/DialogWindow.h"
#include "platform/MainWindow.h"

#include <cstdint>
#include <mutex>
#include <span>

class CDialog;
class CDataExchange;

// One row of a dialog's message map. WM_COMMAND rows also name the control and the
// notification that they take; the handler receives the message's parameters and gives the
// message's result.
struct MessageMapEntry {
    std::uint32_t message;
    std::uint16_t notification;
    int controlId;
    std::intptr_t (*handler)(CDialog& dialog, std::uintptr_t wParam, std::intptr_t lParam);
};

// Shows dialogs on the screen: the skin installs one before the application starts.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Shows the dialog built from its template, modally, until it ends; returns its result.
    virtual std::intptr_t runModal(CDialog& dialog) = 0;
};
void setDialogHost(DialogHost* host) noexcept;
DialogHost* dialogHost() noexcept;

// A dialog's rules, apart from the window that shows them. The host attaches a window for the
// time the dialog is shown; the controls are bound to it by DoDataExchange.
//
// A dialog is also a platform main window: background threads post their messages to it, and
// while a window is attached they reach the message map on the window's thread. Posting while
// no window is attached fails; attaching and detaching wait for a post in progress, so a
// window is never used after it has been detached.
class CDialog : public platform::MainWindow {
public:
    explicit CDialog(int templateId) noexcept : templateId_(templateId) {}
    ~CDialog() override = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    int templateId() const noexcept { return templateId_; }

    // Shows the dialog through the installed host; -1 when there is none.
    std::intptr_t DoModal();

    // Runs once its window is attached, before it is shown: binds the controls. True asks the
    // window to put the keyboard focus on the first control of the tab order.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange& exchange);
    virtual std::span<const MessageMapEntry> GetMessageMap() const;

    // Hands a message to the message map; a WM_COMMAND of IDOK or IDCANCEL that no row takes
    // ends the dialog. False when nothing took the message: the window does its default.
    bool dispatchMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                         std::intptr_t& result);

    // A message that postMessage queued, now on the window's thread.
    void receivePostedMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    bool postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    void attachWindow(DialogWindow* window);
    DialogWindow* window() const noexcept { return window_; }

protected:
    // The standard OK and Cancel commands end the dialog with IDOK and IDCANCEL.
    virtual void OnOK();
    virtual void OnCancel();

private:
    int templateId_;
    // Written only on the window's thread; postMessage reads it from other threads under the
    // mutex, which attachWindow holds while it changes it.
    DialogWindow* window_ = nullptr;
    std::mutex windowMutex_;
};
