#include "app/qt/QuorvexWindow.h"

#include "app/core/QuorvexDlg.h"

#include <QCheckBox>
#include <QPushButton>

#include <functional>

QuorvexWindow::QuorvexWindow(CQuorvexDlg& dialog, QWidget* owner)
    : TemplateDialog(dialog, *findDialogTemplate(CQuorvexDlg::IDD), owner) {
    // A double click on the check box arrives as two clicks, each toggling it; the handler runs
    // after each and follows the resulting state.
    connect(qobject_cast<QCheckBox*>(control(IDC_CPU_THREADS_CHECK)), &QCheckBox::clicked, this,
            std::bind_front(&CQuorvexDlg::OnBnClickedCpuThreads, &dialog));
    connect(qobject_cast<QPushButton*>(control(IDC_FIND)), &QPushButton::clicked, this,
            std::bind_front(&CQuorvexDlg::OnBnClickedFind, &dialog));
    onSystemCommand(std::bind_front(&CQuorvexDlg::OnSysCommand, &dialog));
    // Further context-menu entries go here, one addMenuEntry line each.
}
