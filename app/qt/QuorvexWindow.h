#pragma once

#include "app/qt/TemplateDialog.h"

class CQuorvexDlg;

// The main dialog's window: the template IDD_QUORVEX_DIALOG with its controls connected
// straight to the dialog's handlers, and the context menu's entries.
class QuorvexWindow final : public TemplateDialog {
    Q_OBJECT

public:
    explicit QuorvexWindow(CQuorvexDlg& dialog, QWidget* owner = nullptr);
};
