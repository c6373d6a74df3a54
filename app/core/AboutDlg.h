#pragma once

#include "app/core/Dialog.h"
#include "app/core/Resources.h"

// The About box: its template says everything; it has no members and binds nothing.
class CAboutDlg final : public CDialog {
public:
    enum { IDD = IDD_ABOUTBOX };

    CAboutDlg() noexcept : CDialog(IDD) {}
};
