#pragma once

#include "app/core/QuorvexDlg.h"
#include "app/qt/TemplateDialog.h"

#include <QPointer>

class ScalingChartWindow;

// The main dialog's window: the template IDD_QUORVEX_DIALOG with its controls connected
// straight to the dialog's handlers, and the context menu's entries.
class QuorvexWindow final : public TemplateDialog, private SweepControl {
    Q_OBJECT

public:
    explicit QuorvexWindow(CQuorvexDlg& dialog, QWidget* owner = nullptr);
    ~QuorvexWindow() override;

private:
    bool isSweepRunning() const override;
    void stopSweep() override;

    // "Scaling chart…": the sweep of the boxes' N and runs up to their thread count.
    void openScalingChart(CQuorvexDlg& dialog);
    void startScalingChart(const SweepSettings& settings);

    CQuorvexDlg& dialog_;
    QPointer<ScalingChartWindow> scalingChart_; // the last one opened, until it is closed
};
