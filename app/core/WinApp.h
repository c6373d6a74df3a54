#pragma once

#include <string>
#include <string_view>

class CDialog;

// The application object's part that the framework provides: the start-up entry point, the
// registered settings key and the main window.
class CWinApp {
public:
    CWinApp() = default;
    virtual ~CWinApp() = default;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The start-up sequence; true would ask for a message loop of the application's own.
    virtual bool InitInstance() { return true; }

    // Stored only: the program reads and writes no setting.
    void SetRegistryKey(std::string_view key) { registryKey_ = key; }
    const std::string& registryKey() const noexcept { return registryKey_; }

    CDialog* m_pMainWnd = nullptr;

private:
    std::string registryKey_;
};
