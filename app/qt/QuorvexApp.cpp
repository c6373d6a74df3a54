#include "app/qt/QuorvexApp.h"

#include "app/core/QuorvexDlg.h"
#include "app/qt/QuorvexWindow.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

CQuorvexApp theApp;

bool CQuorvexApp::InitInstance() {
    // The dialog's own window takes the finished job back, so no global main window stands
    // between the coordinator and the dialog.
    CQuorvexDlg dlg;
    {
        QuorvexWindow window(dlg);
        window.exec();
    }
    if (dlg.hasWorkInFlight())
        endProcessWithJobRunning();
    return false;
}

void endProcessWithJobRunning() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}
