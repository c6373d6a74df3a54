#pragma once

#include "app/core/DialogWindow.h"

class QEventLoop;
class QWidget;

// A wait with a progress window (DialogWindow::waitWithProgress): a nested event loop with a
// progress window over owner that shows, with a busy cursor, once the wait has lasted delayMs.
class ProgressWaitLoop {
public:
    // How long a wait runs before its progress window and busy cursor show.
    static constexpr int delayMs = 300;

    // Runs until end(true) (true), or until end(false) or the window's Cancel (false).
    bool run(QWidget* owner, const ProgressWait& wait);
    // Ends the wait in progress, if any.
    void end(bool finished);
    bool running() const noexcept { return loop_ != nullptr; }

private:
    QEventLoop* loop_ = nullptr;
};
