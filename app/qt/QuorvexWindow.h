#pragma once

#include "app/qt/TemplateDialog.h"

#include <QPointer>

class CQuorvexDlg;
class ScalingChartWindow;

// The main dialog's window: the template IDD_QUORVEX_DIALOG with its controls connected
// straight to the dialog's handlers, and the context menu's entries.
class QuorvexWindow final : public TemplateDialog {
    Q_OBJECT

public:
    explicit QuorvexWindow(CQuorvexDlg& dialog, QWidget* owner = nullptr);

private:
    // "Scaling chart…": the sweep of the boxes' N and runs up to their thread count.
    void openScalingChart(CQuorvexDlg& dialog);

    QPointer<ScalingChartWindow> scalingChart_; // the last one opened, until it is closed
};
