#include "app/core/Dialog.h"

#include "app/core/Controls.h"
#include "app/core/DialogMessages.h"

#include <atomic>

namespace {
std::atomic<DialogHost*> installedHost{nullptr};
}

void setDialogHost(DialogHost* host) noexcept {
    installedHost.store(host);
}

DialogHost* dialogHost() noexcept {
    return installedHost.load();
}

std::intptr_t CDialog::DoModal() {
    DialogHost* host = dialogHost();
    return host != nullptr ? host->runModal(*this) : -1;
}

bool CDialog::OnInitDialog() {
    if (window_ != nullptr) {
        CDataExchange exchange(*window_);
        DoDataExchange(exchange);
    }
    return true;
}

void CDialog::DoDataExchange(CDataExchange&) {}

std::span<const MessageMapEntry> CDialog::GetMessageMap() const {
    return {};
}

bool CDialog::dispatchMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                              std::intptr_t& result) {
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (entry.message != message)
            continue;
        if (message == WM_COMMAND && (entry.controlId != commandControlId(wParam) ||
                                      entry.notification != commandNotification(wParam)))
            continue;
        result = entry.handler(*this, wParam, lParam);
        return true;
    }
    if (message == WM_COMMAND && commandNotification(wParam) == BN_CLICKED) {
        const int id = commandControlId(wParam);
        if (id == IDOK || id == IDCANCEL) {
            if (id == IDOK)
                OnOK();
            else
                OnCancel();
            result = 0;
            return true;
        }
    }
    return false;
}

void CDialog::receivePostedMessage(std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
    // Pairs with the lock that postMessage held while it queued the message. The queue has its
    // own locking, but a race detector may not see it; this makes the poster's writes (the
    // job's result) visibly ordered before the handler's reads.
    { const std::lock_guard lock(windowMutex_); }
    std::intptr_t ignored = 0;
    dispatchMessage(message, wParam, lParam, ignored);
}

bool CDialog::postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    const std::lock_guard lock(windowMutex_);
    if (window_ == nullptr)
        return false;
    window_->postMessage(message, wParam, lParam);
    return true;
}

void CDialog::attachWindow(DialogWindow* window) {
    const std::lock_guard lock(windowMutex_);
    window_ = window;
}

void CDialog::OnOK() {
    if (window_ != nullptr)
        window_->endDialog(IDOK);
}

void CDialog::OnCancel() {
    if (window_ != nullptr)
        window_->endDialog(IDCANCEL);
}
