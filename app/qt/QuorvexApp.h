#pragma once

// The application: start-up shows the main dialog modally, and its end ends the program.
class CQuorvexApp {
public:
    // Shows the main dialog until it ends and always returns false, so that no message loop of
    // the application's own follows. Work still running on other threads ends with the process.
    bool InitInstance();
};

// The one application object.
extern CQuorvexApp theApp;

// Flushes the standard streams and ends the process at once, with status 0, without running
// destructors: a job's threads are still at work and must not meet destroyed objects.
[[noreturn]] void endProcessWithJobRunning();
