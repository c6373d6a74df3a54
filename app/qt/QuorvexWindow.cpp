#include "app/qt/QuorvexWindow.h"

#include "app/chart/ScalingChartWindow.h"
#include "app/core/QuorvexDlg.h"
#include "app/history/HistoryWindow.h"
#include "app/qt/HelpWindow.h"
#include "engine/Launch.h"

#include <QCheckBox>
#include <QPushButton>
#include <QShortcut>

#include <functional>

QuorvexWindow::QuorvexWindow(CQuorvexDlg& dialog, QWidget* owner)
    : TemplateDialog(dialog, *findDialogTemplate(CQuorvexDlg::IDD), owner), dialog_(dialog) {
    dialog.attachSweep(this);
    // A double click on the check box arrives as two clicks, each toggling it; the handler runs
    // after each and follows the resulting state.
    connect(qobject_cast<QCheckBox*>(control(IDC_CPU_THREADS_CHECK)), &QCheckBox::clicked, this,
            std::bind_front(&CQuorvexDlg::OnBnClickedCpuThreads, &dialog));
    connect(qobject_cast<QPushButton*>(control(IDC_FIND)), &QPushButton::clicked, this,
            std::bind_front(&CQuorvexDlg::OnBnClickedFind, &dialog));
    onSystemCommand(std::bind_front(&CQuorvexDlg::OnSysCommand, &dialog));
    initDialog(); // the rules start on a window whose signals are all connected
    // The window's own context-menu entries, after the rules' commands; one line each.
    contextMenu().append(QStringLiteral("&Scaling chart\u2026"),
                         std::bind_front(&QuorvexWindow::openScalingChart, this, std::ref(dialog)));
    contextMenu().append(QStringLiteral("&History\u2026"), [this] { openHistoryWindow(this); });
    contextMenu().append(QStringLiteral("He&lp"), [this] { openHelpWindow(this); });
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { openHelpWindow(this); });
}

QuorvexWindow::~QuorvexWindow() {
    dialog_.attachSweep(nullptr);
}

bool QuorvexWindow::isSweepRunning() const {
    return scalingChart_ != nullptr && scalingChart_->isRunning();
}

void QuorvexWindow::stopSweep() {
    if (scalingChart_ != nullptr)
        scalingChart_->cancel();
}

void QuorvexWindow::openScalingChart(CQuorvexDlg& dialog) {
    // One sweep at a time: two would share the processors and distort each other.
    if (scalingChart_ != nullptr && scalingChart_->isRunning()) {
        scalingChart_->raise();
        scalingChart_->activateWindow();
        return;
    }
    const std::optional<SweepSettings> settings = dialog.ScalingChartSettings();
    if (settings)
        startScalingChart(*settings);
}

void QuorvexWindow::startScalingChart(const SweepSettings& settings) {
    auto* window = new ScalingChartWindow(
        settings, [](std::unique_ptr<BenchmarkJob> job) { return runBenchmark(std::move(job)); },
        this);
    connect(window, &ScalingChartWindow::runAgainRequested, this,
            [this, window](const SweepSettings& again) {
                if (!dialog_.SweepMayStart())
                    return;
                window->close();
                startScalingChart(again);
            });
    window->setWindowFlag(Qt::Window); // a window of its own, not a child widget of the dialog
    window->setAttribute(Qt::WA_DeleteOnClose);
    scalingChart_ = window;
    window->show();
    window->start();
}
