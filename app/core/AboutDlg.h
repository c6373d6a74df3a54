#pragma once

#include "app/core/Dialog.h"

// The About box: its template says everything; it has no members and an empty message map.
class CAboutDlg : public CDialog {
public:
    enum { IDD = IDD_ABOUTBOX };

    CAboutDlg() noexcept : CDialog(IDD) {}
    ~CAboutDlg() override = default;

    void DoDataExchange(CDataExchange& exchange) override;
    std::span<const MessageMapEntry> GetMessageMap() const override;
};
