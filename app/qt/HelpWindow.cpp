/*
 * Holds the help text and shows it in a modeless, read-only window owned by the dialog. The window
 * is found again by its object name, so no pointer to it is kept, and closing it deletes it, so
 * the next call builds a new one.
 */
#include "app/qt/HelpWindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Each paragraph is one long line that the text box wraps; only the explicit "\n" breaks a line.
QString helpText() {
    return QStringLiteral(
        "Quorvex times how long this machine takes to generate every permutation of N "
        "elements, spread over worker threads.\n"
        "\n"
        "Find all the permutations of: N, the number of elements. N! permutations are "
        "generated; the count is shown for confirmation before anything runs.\n"
        "Set number of threads according to CPUs: when checked, one worker thread per usable "
        "processor; otherwise the number typed in \"Set my number of threads\".\n"
        "Number of times to run: the measured runs; the Results box reports them.\n"
        "\n"
        "Find (Enter) checks the inputs, computes N! (Cancel stops the count), asks for "
        "confirmation and runs the benchmark; Stop ends it early. The Results box offers "
        "Details, Copy, Save\u2026 and Save to history\u2026.\n"
        "\n"
        "The context menu (right click, the Menu key or Shift+F10):\n"
        "  Scaling chart\u2026  runs N at 1, 2, 4, \u2026 threads and charts the speedup.\n"
        "  History\u2026        the saved results: show, compare, delete, copy, a chart over "
        "time.\n"
        "  About Quorvex\u2026  the program's version.\n"
        "\n"
        "Keys: F1 this help; Escape closes a window (and asks first while work runs); Alt with "
        "the underlined letter presses a button.");
}

void openHelpWindow(QWidget* owner) {
    // This name must match the one set below, or every call would open another window.
    if (auto* open =
            owner->findChild<QDialog*>(QStringLiteral("helpWindow"), Qt::FindDirectChildrenOnly)) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* window = new QDialog(owner);
    window->setObjectName(QStringLiteral("helpWindow"));
    window->setWindowTitle(QStringLiteral("Quorvex Help"));
    // Without this a closed window would stay a hidden child of owner, and the search above would
    // find it and raise it without showing it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* text = new QPlainTextEdit(helpText(), window);
    text->setObjectName(QStringLiteral("helpText"));
    text->setReadOnly(true);
    // Sizes follow the font: at least 60 average characters by 12 lines, opening at about 80 by
    // 26.
    const QFontMetrics metrics(text->font());
    text->setMinimumSize(metrics.averageCharWidth() * 60, metrics.lineSpacing() * 12);
    auto* buttons = new QDialogButtonBox(window);
    QPushButton* close = buttons->addButton(QStringLiteral("C&lose"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    // The Close button has the reject role, so it ends the window the same way as Escape does.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    window->resize(metrics.averageCharWidth() * 80, metrics.lineSpacing() * 26);
    window->show(); // modeless: the dialog stays usable beside it
}
