/*
 * Blocks its caller in a nested event loop while events are still handled, until end() is called
 * or the user cancels. A progress window appears at once or after a delay, and a timer refreshes
 * it from the poll when there is one.
 */
#include "app/qt/ProgressWaitLoop.h"

#include "app/core/Resources.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QString>
#include <QTimer>

#include <limits>
#include <string_view>

namespace {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool ProgressWaitLoop::run(QWidget* owner, const ProgressWait& wait) {
    QEventLoop loop;
    // Lets end() reach the loop, which lives on this call's stack.
    loop_ = &loop;

    QProgressDialog progress(toQString(wait.text), toQString(wait.button), 0, 0, owner);
    progress.setObjectName(QStringLiteral("progressWindow"));
    progress.setWindowTitle(toQString(applicationTitle));
    progress.setWindowModality(Qt::NonModal);
    progress.setMinimumDuration(std::numeric_limits<int>::max()); // shown by the timer below
    progress.setAutoClose(false);
    // Otherwise the dialog would reset itself when the value reaches its maximum of 1000, though
    // the wait goes on.
    progress.setAutoReset(false);
    progress.hide();
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&loop] { loop.exit(0); });

    // The figures come from the poll; the window keeps the size of its widest text so far, so
    // that it does not jump as they change.
    const auto update = [&progress, &wait] {
        const ProgressReading reading = wait.poll();
        progress.setLabelText(toQString(reading.text));
        if (reading.permille < 0) {
            // An equal minimum and maximum make the bar a busy indicator, for a negative permille
            // that gives no known progress.
            progress.setRange(0, 0);
        } else {
            progress.setRange(0, 1000);
            progress.setValue(reading.permille);
        }
        // Takes the larger of the wanted and current size, so the window only grows.
        const QSize wanted = progress.sizeHint().expandedTo(progress.size());
        if (wanted != progress.size())
            progress.resize(wanted);
    };
    QTimer poller;
    poller.setInterval(progressPollMs);
    if (wait.poll) {
        // Fills in the first reading before the window can be shown.
        update();
        QObject::connect(&poller, &QTimer::timeout, owner, update);
        poller.start();
    }

    // Records whether the cursor was overridden, since a wait that ends within the delay must not
    // restore one it never set.
    bool busy = false;
    const auto show = [&] {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        busy = true;
        progress.show();
    };
    QTimer delay;
    delay.setSingleShot(true);
    delay.setTimerType(Qt::PreciseTimer);
    QObject::connect(&delay, &QTimer::timeout, owner, show);
    if (wait.showAtOnce)
        show();
    else
        delay.start(delayMs);

    // Only end(true) exits with 1; cancelling gives 0, as end(false) does.
    const bool finished = loop.exec() == 1;
    delay.stop();
    poller.stop();
    if (busy)
        QApplication::restoreOverrideCursor();
    // The loop is about to be destroyed; from here a late end() does nothing.
    loop_ = nullptr;
    return finished;
}

void ProgressWaitLoop::end(bool finished) {
    if (loop_ != nullptr)
        loop_->exit(finished ? 1 : 0);
}
