#include "app/core/QuorvexApp.h"

#include "app/core/QuorvexDlg.h"
#include "app/core/Resources.h"
#include "platform/MainWindow.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

CQuorvexApp theApp;

CQuorvexApp::~CQuorvexApp() = default;

bool CQuorvexApp::InitInstance() {
    // The skin creates its controls directly: there are no control classes to register, and
    // no control container to enable.
    CWinApp::InitInstance();
    SetRegistryKey(registryKeyName);

    CQuorvexDlg dlg;
    m_pMainWnd = &dlg;
    platform::setMainWindow(&dlg); // where the coordinator posts WM_BENCHMARK_DONE
    dlg.DoModal();

    platform::setMainWindow(nullptr);
    m_pMainWnd = nullptr;
    if (dlg.isJobRunning())
        endProcessWithJobRunning();
    return false;
}

void endProcessWithJobRunning() {
    std::cout.flush();
    std::wcout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}
