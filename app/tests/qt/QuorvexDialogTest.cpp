/*
 * Drives the real dialog window through Qt Test with simulated keys, clicks and events, and checks
 * what it shows and returns. A fresh dialog and window are built before each test row and
 * destroyed after it, window first. Functions ending in _data fill a table, and the test of the
 * same name then runs once per row. Message boxes, menus and prompts block the code that opens
 * them, so a test first registers an answer with whenShown, then triggers the command; an answer
 * that leads to a further box registers the next answer before it clicks. Answers write into
 * locals of the test, which are checked after the triggering call or a wait. The last tests cover
 * the icon, the command line and the display check without using the window.
 */
#include "app/chart/ScalingChartWindow.h"
#include "app/core/QuorvexDlg.h"
#include "app/core/ResultsBox.h"
#include "app/qt/ApplicationIcon.h"
#include "app/qt/CommandLine.h"
#include "app/qt/DisplayCheck.h"
#include "app/qt/ProgressWaitLoop.h"
#include "app/qt/QuorvexWindow.h"
#include "app/qt/TextMessageBox.h"
#include "inputs/CountText.h"
#include "inputs/FindMessages.h"
#include "inputs/tests/FactorialCountText.h"
#include "platform/Processors.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

namespace {

// Calls act with the first widget that find returns, polling from the event loop, which keeps
// running inside the modal loops of the code under test.
void whenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act) {
    // The timer belongs to the application, not to the calling function, so it outlives the call
    // and keeps polling while a modal loop runs. cleanup relies on this parent: it searches only
    // direct children of qApp.
    auto* timer = new QTimer(qApp);
    // cleanup finds leftover pollers by this name; change both together, or a poller that never
    // fired lives on into the next test.
    timer->setObjectName(QStringLiteral("modalPoller"));
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, find, act] {
        if (QWidget* widget = find()) {
            // The timer must stop before act runs: act may wait or open another modal loop, and a
            // running timer would fire again in there and answer the same widget twice.
            // deleteLater is needed because this code runs inside the timer's own signal, and it
            // keeps the captured act alive until control is back in the outer loop.
            timer->stop();
            timer->deleteLater();
            act(widget);
        }
    });
    timer->start();
}

// Gives a finder for whenShown, not a widget. The title is captured by value because the finder
// runs later, from the poller, when the caller's temporary string is gone.
std::function<QWidget*()> modalTitled(const QString& title) {
    return [title]() -> QWidget* {
        // Only the innermost modal widget is looked at, so a box with the right title that lies
        // below another modal one is not found until the upper one closes.
        QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && modal->isVisible() && modal->windowTitle() == title ? modal
                                                                                       : nullptr;
    };
}

// Gives null when the box has no button of that name. Callers that click the result directly
// therefore need the button to exist; those that test for a button compare with null.
QPushButton* buttonNamed(QWidget* box, const char* name) {
    return box->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The dialog-unit conversion, written out independently of the skin's.
QRect expectedPixels(const QFont& font, int x, int y, int cx, int cy) {
    // Integer arithmetic that rounds the average letter width to the nearest pixel: 52 letters
    // measuring 338 pixels give 338 / 26 = 13, then (13 + 1) / 2 = 7 for a true average of 6.5.
    const QFontMetrics metrics(font);
    const int averageWidth = (metrics.horizontalAdvance(QStringLiteral(
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                                  26 +
                              1) /
                             2;
    // One horizontal unit is a quarter of the average letter width, one vertical unit an eighth of
    // the font height. They stay fractional so that rounding happens once, on the final pixel
    // value: 7 pixels of average width give 1.75 pixels per unit.
    const double h = averageWidth / 4.0;
    const double v = metrics.height() / 8.0;
    // Position and size are rounded separately, so the right edge can differ by a pixel from a
    // directly converted one. At 1.75 pixels per unit, x = 7 and cx = 147 give 12 and 257, an edge
    // at 269, while 154 units would round to 270.
    return QRect(qRound(x * h), qRound(y * v), qRound(cx * h), qRound(cy * v));
}

// Looks through the top-level windows by object name, so it finds the progress window whether or
// not it is the active modal widget. whenShown uses it as a finder, and the count test also calls
// it to prove that the window has gone.
QProgressDialog* visibleProgress() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("progressWindow") && widget->isVisible())
            return qobject_cast<QProgressDialog*>(widget);
    }
    // A hidden progress window counts as none, just like a missing one.
    return nullptr;
}

// Counts that stand in for a long N!: one that runs until it is abandoned, one that takes a
// while and then gives its text.
std::atomic<bool> slowCountSawCancel{false};
// Has no time limit of its own: it returns only once cancel is set, so a row that uses it has to
// abandon the count. The empty result reports that there is no count to show.
std::optional<std::string> countUntilCancelled(std::uint32_t, const std::atomic<bool>& cancel) {
    while (!cancel.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set only after the loop has seen the request, so a true value proves that the cancel reached
    // this function. It is atomic because the count's thread writes it while the test's thread
    // reads it.
    slowCountSawCancel = true;
    return std::nullopt;
}
// Ignores the cancel flag and takes a full second, long enough for the progress window to appear
// before the text is ready. The short text keeps the expected confirmation simple: 42, with 2
// digits.
std::optional<std::string> countInASecond(std::uint32_t, const std::atomic<bool>&) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return "42";
}

} // namespace

// The tab order table stores its lists in variants, which needs the type known to Qt's meta-type
// system. The macro has to stand outside any namespace and before the first addColumn with this
// type.
Q_DECLARE_METATYPE(std::vector<int>)

class QuorvexDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each data row,
    // so no row sees the state another one left in the dialog.
    void init();
    void cleanup();

    // Qt Test runs these slots in the order declared here and pairs a test with its table purely
    // by name: X takes its rows from X_data. Renaming one without the other leaves the test
    // without its rows.
    void controlGeometryFromDialogUnits_data();
    void controlGeometryFromDialogUnits();
    void tabOrderFollowsTheTemplate_data();
    void tabOrderFollowsTheTemplate();
    void editBoxesTakeTypedDigitsOnly_data();
    void editBoxesTakeTypedDigitsOnly();
    void checkBoxRuleByClickAndDoubleClick_data();
    void checkBoxRuleByClickAndDoubleClick();
    void keysThatEndTheDialog_data();
    void keysThatEndTheDialog();
    void wholeSmallJob();
    void stopDuringAJob();
    void reportBoxDetailsCopyAndSave();
    void reportBoxSavesToTheHistory_data();
    void reportBoxSavesToTheHistory();
    void aboutBoxFromTheContextMenu_data();
    void aboutBoxFromTheContextMenu();
    void scalingChartFromTheContextMenu();
    void ctrlCCopiesTheWholeText();
    void f1OpensTheHelp();
    void longConfirmationFitsTheScreen_data();
    void longConfirmationFitsTheScreen();
    void confirmationAtEverySize_data();
    void confirmationAtEverySize();
    void saveTakesTheTypedExtension_data();
    void saveTakesTheTypedExtension();
    void confirmationOnThisScreen();
    void textsShowWholeInAnyFont_data();
    void textsShowWholeInAnyFont();
    void countShowsProgressAndCanBeAbandoned_data();
    void countShowsProgressAndCanBeAbandoned();
    void completionAfterTheWindowHasGoneIsDropped();
    void iconAtEverySize();
    void commandLineAnswersWithoutAWindow_data();
    void commandLineAnswersWithoutAWindow();
    void displayCheck_data();
    void displayCheck();

private:
    // Looks the control up in the current window, so it must not be called once window_ has been
    // reset, and a pointer from before restart must not be kept.
    QWidget* control(int id) const { return window_->control(id); }
    // The dialog and its window anew, the dialog with these services.
    bool restart(const DialogServices& services);

    // Declared before window_ on purpose: members are destroyed in reverse order, so the window,
    // which was built on a reference to this dialog, goes first.
    std::unique_ptr<CQuorvexDlg> dialog_;
    std::unique_ptr<QuorvexWindow> window_;
};

// Starts with default services. Tests that need other ones call restart again themselves, which
// throws this pair away.
void QuorvexDialogTest::init() {
    QVERIFY(restart({}));
}

// Returns the outcome instead of checking it, because a failed QVERIFY only leaves the function it
// stands in. Callers wrap the call in QVERIFY so that the test itself ends there.
bool QuorvexDialogTest::restart(const DialogServices& services) {
    // The old window refers to the old dialog, so it has to go before the assignment below
    // destroys that dialog.
    window_.reset();
    dialog_ = std::make_unique<CQuorvexDlg>(services);
    window_ = std::make_unique<QuorvexWindow>(*dialog_);
    window_->show();
    // Focus and key tests need an active window. The wait runs the event loop until activation has
    // arrived and gives false if it does not come in time.
    QApplication::setActiveWindow(window_.get());
    return QTest::qWaitForWindowActive(window_.get());
}

// Runs after failed tests too. A poller left over here holds references to locals of the finished
// test, so besides answering the wrong box it would write to variables that no longer exist.
void QuorvexDialogTest::cleanup() {
    // Pollers whose widget never came must not answer the boxes of a later test.
    qDeleteAll(
        qApp->findChildren<QTimer*>(QStringLiteral("modalPoller"), Qt::FindDirectChildrenOnly));
    // Window before dialog, for the reference it holds. A test that has already reset the window
    // is fine here, as resetting an empty pointer does nothing.
    window_.reset();
    dialog_.reset();
}

// The units column holds dialog units, not pixels; the test converts them with the font the window
// really uses, so the table is independent of the desktop's font.
void QuorvexDialogTest::controlGeometryFromDialogUnits_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QString>("text");
    // The template's rows as the layout table gives them (ids, positions, sizes, texts).
    QTest::newRow("N box") << IDC_ELEMENTS_EDIT << QRect(100, 7, 40, 14) << "";
    QTest::newRow("check box") << IDC_CPU_THREADS_CHECK << QRect(7, 25, 147, 10)
                               << "Set number of threads according to CPUs";
    // The blank at the end belongs to the label's text and is compared too, as it is in the next
    // row.
    QTest::newRow("threads label")
        << IDC_THREADS_LABEL << QRect(21, 40, 91, 9) << "Set my number of threads: ";
    QTest::newRow("runs label") << IDC_TIMES_LABEL << QRect(33, 56, 75, 11)
                                << "Run number of times: ";
    // The expected text comes from the machine running the test, since the box starts with the
    // processor count.
    QTest::newRow("threads box") << IDC_THREADS_EDIT << QRect(110, 36, 40, 14)
                                 << QString::number(platform::processorCount());
    QTest::newRow("runs box") << IDC_TIMES_EDIT << QRect(110, 53, 40, 14) << "1";
    // controlText hands back the text with its mnemonic marker, so the ampersand is part of the
    // expectation.
    QTest::newRow("Find") << IDC_FIND << QRect(56, 73, 50, 14) << "&Find";
}

void QuorvexDialogTest::controlGeometryFromDialogUnits() {
    QFETCH(int, id);
    QFETCH(QRect, units);
    QFETCH(QString, text);
    const QFont font = window_->font();
    // The size is fixed at 8 points while the family follows the desktop, so the pixel values
    // below vary between machines and have to be computed.
    QCOMPARE(font.pointSize(), 8);
    QCOMPARE(font.family(), QApplication::font().family());
    // The template's box, widened (and moved right) only where a text needs more room.
    const QRect expected =
        expectedPixels(font, units.x(), units.y(), units.width(), units.height());
    const QRect actual = control(id)->geometry();
    // Top and height must match to the pixel, while left and width may only exceed the template:
    // extra room for a wide text is made sideways, never by moving a control to another row.
    QCOMPARE(actual.top(), expected.top());
    QCOMPARE(actual.height(), expected.height());
    QVERIFY(actual.left() >= expected.left());
    QVERIFY(actual.width() >= expected.width());
    // Edit boxes have no fixed text that could need more room, so their width must be exact. They
    // may still have been moved right by a widened label.
    if (qobject_cast<QLineEdit*>(control(id)) != nullptr)
        QCOMPARE(actual.width(), expected.width());
    QCOMPARE(QString::fromStdString(window_->controlText(id)), text);
    // The dialog itself: fixed, at least 161 x 94 units, titled, without minimise or maximise box.
    const QSize least = expectedPixels(font, 0, 0, 161, 94).size();
    QCOMPARE(window_->height(), least.height());
    QVERIFY(window_->width() >= least.width());
    // Equal minimum and maximum sizes are what makes the window fixed: the user cannot resize it.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QCOMPARE(window_->windowTitle(), QStringLiteral("Quorvex"));
    QVERIFY(
        !(window_->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The alignment is a set of flags, so only the horizontal part is tested and any vertical
    // alignment passes.
    QVERIFY(qobject_cast<QLabel*>(control(IDC_TIMES_LABEL))->alignment() & Qt::AlignRight);
}

// A list begins and ends with the N box. The first entry is only the starting point, and the last
// one proves that Tab wraps round after Find.
void QuorvexDialogTest::tabOrderFollowsTheTemplate_data() {
    QTest::addColumn<bool>("checked");
    QTest::addColumn<std::vector<int>>("order");
    QTest::newRow("processor count: thread box skipped")
        << true
        << std::vector<int>{IDC_ELEMENTS_EDIT, IDC_CPU_THREADS_CHECK, IDC_TIMES_EDIT, IDC_FIND,
                            IDC_ELEMENTS_EDIT};
    QTest::newRow("typed count: thread box included")
        << false << std::vector<int>{IDC_ELEMENTS_EDIT, IDC_CPU_THREADS_CHECK,
                                     IDC_THREADS_EDIT,  IDC_TIMES_EDIT,
                                     IDC_FIND,          IDC_ELEMENTS_EDIT};
}

void QuorvexDialogTest::tabOrderFollowsTheTemplate() {
    QFETCH(bool, checked);
    QFETCH(std::vector<int>, order);
    // Checked before anything is clicked, because the lines below move the focus.
    QCOMPARE(QApplication::focusWidget(), control(IDC_ELEMENTS_EDIT)); // focus at start
    // The box starts checked, so one click is enough to uncheck it and enable the thread box,
    // which then joins the tab order.
    if (!checked)
        QTest::mouseClick(control(IDC_CPU_THREADS_CHECK), Qt::LeftButton);
    // The click on the check box may have moved the focus, and the walk has to begin at the list's
    // first entry.
    control(IDC_ELEMENTS_EDIT)->setFocus();
    // Starts at 1 because the focus is already on entry 0: the list of five entries takes four
    // Tabs. The key goes to whichever widget has the focus now, so a wrong step shows at the entry
    // where it happens.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control(order[i]));
    }
}

void QuorvexDialogTest::editBoxesTakeTypedDigitsOnly_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expected");
    // Typing this leaves 123: the letters, the signs and the blank are refused one by one, without
    // ending the input.
    QTestEventList typed;
    typed.addKeyClicks(QStringLiteral("1a2-b 3+x"));
    QTestEventList pasted;
    pasted.addKeyClick(Qt::Key_V, Qt::ControlModifier);
    // Checks that the digit filter lets editing keys through: 45, Backspace leaves 4, Home goes to
    // the front, 9 is inserted there and z is refused, which gives 94.
    QTestEventList edited;
    edited.addKeyClicks(QStringLiteral("45"));
    edited.addKeyClick(Qt::Key_Backspace);
    edited.addKeyClick(Qt::Key_Home);
    edited.addKeyClicks(QStringLiteral("9z"));
    QTest::newRow("N box: typed letters and signs refused") << IDC_ELEMENTS_EDIT << typed << ""
                                                            << "123";
    // The filter applies to typing only: pasted text comes in unchanged, with its blank, sign and
    // letter.
    QTest::newRow("N box: pasted text accepted") << IDC_ELEMENTS_EDIT << pasted << " -7x"
                                                 << " -7x";
    QTest::newRow("runs box: editing keys still work") << IDC_TIMES_EDIT << edited << ""
                                                       << "94";
    QTest::newRow("threads box: pasted text accepted") << IDC_THREADS_EDIT << pasted << "+3"
                                                       << "+3";
}

void QuorvexDialogTest::editBoxesTakeTypedDigitsOnly() {
    QFETCH(int, id);
    QFETCH(QTestEventList, events);
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);
    // The thread box is disabled while the check box is checked, as it is at the start, and would
    // not take keys. For the other two boxes this changes nothing.
    control(id)->setEnabled(true);
    auto* edit = qobject_cast<QLineEdit*>(control(id));
    QVERIFY(edit != nullptr);
    edit->setFocus();
    // The runs and threads boxes start with a text of their own; emptying the box first makes the
    // expected value the whole content and not an addition to it.
    edit->selectAll();
    edit->del();
    // Set in the typing rows too, with an empty text, so that nothing copied by an earlier row or
    // test is left in the clipboard.
    QGuiApplication::clipboard()->setText(clipboard);
    events.simulate(edit);
    QCOMPARE(edit->text(), expected);
}

// The box starts checked, so the checked column follows from the number of toggles: an odd number
// leaves it unchecked, an even number checked.
void QuorvexDialogTest::checkBoxRuleByClickAndDoubleClick_data() {
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<bool>("checked");
    QTestEventList click;
    click.addMouseClick(Qt::LeftButton);
    QTestEventList doubleClick; // toggles twice, like two clicks
    doubleClick.addMouseDClick(Qt::LeftButton);
    QTestEventList clickThenDoubleClick;
    clickThenDoubleClick.addMouseClick(Qt::LeftButton);
    // The pause outlasts the double-click interval. Without it the single click and the press that
    // follows could be taken together as one double click. With it there are three toggles:
    // unchecked, checked, unchecked.
    clickThenDoubleClick.addDelay(QApplication::doubleClickInterval() + 50);
    clickThenDoubleClick.addMouseDClick(Qt::LeftButton);
    QTestEventList space;
    space.addKeyClick(Qt::Key_Space);
    QTest::newRow("click unchecks") << click << false;
    QTest::newRow("double click comes back checked") << doubleClick << true;
    QTest::newRow("click then double click unchecked") << clickThenDoubleClick << false;
    QTest::newRow("space unchecks") << space << false;
}

void QuorvexDialogTest::checkBoxRuleByClickAndDoubleClick() {
    QFETCH(QTestEventList, events);
    QFETCH(bool, checked);
    auto* box = qobject_cast<QCheckBox*>(control(IDC_CPU_THREADS_CHECK));
    // A value set beforehand shows that toggling only enables or disables the thread box and
    // leaves its text alone.
    window_->setControlText(IDC_THREADS_EDIT, "6");
    box->setFocus();
    events.simulate(box);
    QCOMPARE(box->isChecked(), checked);
    // The rule under test: the thread box and its label are enabled exactly when the check box is
    // not checked.
    QCOMPARE(control(IDC_THREADS_EDIT)->isEnabled(), !checked);
    QCOMPARE(control(IDC_THREADS_LABEL)->isEnabled(), !checked);
    QCOMPARE(window_->controlText(IDC_THREADS_EDIT), std::string("6")); // never rewritten
}

void QuorvexDialogTest::keysThatEndTheDialog_data() {
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");    // 0: the close box
    QTest::addColumn<int>("result"); // 0: the dialog goes on
    // The N box is empty in a fresh dialog, so running Find is visible as its message about the
    // missing number, without any job being started.
    QTest::newRow("Enter in the N box runs Find") << IDC_ELEMENTS_EDIT << int(Qt::Key_Return) << 0;
    QTest::newRow("Enter in the runs box runs Find") << IDC_TIMES_EDIT << int(Qt::Key_Enter) << 0;
    QTest::newRow("Enter on the check box runs Find")
        << IDC_CPU_THREADS_CHECK << int(Qt::Key_Enter) << 0;
    QTest::newRow("Escape with nothing running is Cancel")
        << IDC_TIMES_EDIT << int(Qt::Key_Escape) << IDCANCEL;
    // Key 0 makes the test call close on the window instead of pressing a key; the result has to
    // be the same as for Escape.
    QTest::newRow("close box with nothing running is Cancel") << IDC_TIMES_EDIT << 0 << IDCANCEL;
    QTest::newRow("Enter on Find runs Find") << IDC_FIND << int(Qt::Key_Return) << 0;
}

void QuorvexDialogTest::keysThatEndTheDialog() {
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, result);
    bool findRan = false;
    // Find with an empty N box shows its first message; answered here.
    whenShown(modalTitled(QStringLiteral("Quorvex")), [&findRan](QWidget* box) {
        // Other boxes of the dialog have the same title, so the text decides whether it was Find.
        // The box is closed either way, since an unanswered one would block the test for good.
        findRan = static_cast<TextMessageBox*>(box)->text() ==
                  QStringLiteral("The number of N elements is empty!");
        buttonNamed(box, "okButton")->click();
    });
    // The key goes to the control that the row names, and the focus is put there first so that the
    // dialog sees the same state as with a real user.
    control(focus)->setFocus();
    if (key == 0)
        window_->close();
    else
        QTest::keyClick(control(focus), Qt::Key(key));
    // A row that ends the dialog must close the window without Find having run; its poller never
    // fires and is removed by cleanup. In the other rows the window has to survive the message.
    if (result == 0) {
        QTRY_VERIFY(findRan);
        QVERIFY(window_->isVisible());
    } else {
        QVERIFY(!window_->isVisible());
        QCOMPARE(window_->result(), result);
        QVERIFY(!findRan);
    }
}

void QuorvexDialogTest::wholeSmallJob() {
    window_->setControlText(IDC_ELEMENTS_EDIT, "5");
    window_->setControlText(IDC_TIMES_EDIT, "2");
    QString confirmation;
    QString results;
    QString resultsCaption;
    bool offersHistory = false;
    // Registered before the click on Find, because that click does not return until the
    // confirmation is closed. The answer for the Results box is registered inside, before OK
    // starts the job, so a fast job cannot get ahead of it.
    whenShown(modalTitled(QStringLiteral("Confirmation")), [&](QWidget* box) {
        confirmation = static_cast<TextMessageBox*>(box)->text();
        QVERIFY(box->parentWidget() == window_.get()); // owned by the dialog
        // The job shows its Results once it is running.
        whenShown(modalTitled(QStringLiteral("Results")), [&](QWidget* resultsBox) {
            resultsCaption = resultsBox->windowTitle();
            results = static_cast<TextMessageBox*>(resultsBox)->text();
            // Find comes back only after the Results box has been answered, so a second job cannot
            // start behind the box.
            QVERIFY(!control(IDC_FIND)->isEnabled()); // still running while the box shows
            offersHistory = buttonNamed(resultsBox, "historyButton") != nullptr;
            buttonNamed(resultsBox, "okButton")->click();
        });
        // This has to come last in the answer: it closes the box, and both the text and the parent
        // have to be read before that.
        buttonNamed(box, "okButton")->click();
    });
    // Returns when the confirmation has been answered; the job itself goes on, which is why the
    // results are waited for further down.
    QTest::mouseClick(control(IDC_FIND), Qt::LeftButton);
    QCOMPARE(
        confirmation,
        QStringLiteral("Total number of permutations to be generated is 120\nN! has 3 digits\n Do "
                       "you want to continue?"));
    // An empty text means that the Results box has not come yet. The wait keeps the event loop
    // running, and it is in this loop that the poller finds and answers the box.
    QTRY_VERIFY_WITH_TIMEOUT(!results.isEmpty(), 30000);
    // Both places marked %1 get the processor count, the first one because the checked box makes
    // the thread count follow the processors. Only the duration and an optional warning at the end
    // may vary; 5! gives the 120.
    const QRegularExpression expected(
        QStringLiteral("^N: 5,\nNumber of Threads: %1,\nNumber of Times: 2,\n"
                       "Number of processor detected: %1,\n"
                       "Total Duration Taken: \\d+msec,\nTotal Permutations: 120"
                       "(\n\nWarning: [^\n]+)?$")
            .arg(platform::processorCount()));
    QVERIFY2(expected.match(results).hasMatch(), qPrintable(results));
    QVERIFY(offersHistory);
    // The results text is captured while the box is still open, so the inputs may come back
    // slightly later than the wait above ends.
    QTRY_VERIFY(control(IDC_FIND)->isEnabled());
    QVERIFY(!control(IDC_THREADS_EDIT)->isEnabled()); // the check box rule again
    QVERIFY(!dialog_->isJobRunning());
}

// A long job: its progress window at once, figures and a bar that move within its first run,
// Stop that ends it soon, and the inputs back afterwards.
void QuorvexDialogTest::stopDuringAJob() {
    // One thread: a run of 14! takes most of a minute.
    window_->setControlText(IDC_ELEMENTS_EDIT, "14");
    // A second run is asked for so that the label reads "Run 1 of 2", which later proves that the
    // figures moved within the first run.
    window_->setControlText(IDC_TIMES_EDIT, "2");
    // The typed thread count is used only while the box is unchecked; otherwise the job would take
    // one thread per processor and the run could end too early for the checks.
    QTest::mouseClick(control(IDC_CPU_THREADS_CHECK), Qt::LeftButton);
    window_->setControlText(IDC_THREADS_EDIT, "1");
    QElapsedTimer clock;
    // Minus one marks a step that never happened, so the checks can tell a missing window from a
    // quick one.
    qint64 shownAfter = -1;
    qint64 stoppedIn = -1;
    QString firstLabel, laterLabel, stopText, stopped;
    int laterValue = -1;
    whenShown(modalTitled(QStringLiteral("Confirmation")), [&](QWidget* box) {
        whenShown(visibleProgress, [&](QWidget* widget) {
            shownAfter = clock.elapsed();
            auto* progress = static_cast<QProgressDialog*>(widget);
            firstLabel = progress->labelText();
            // Takes the first button found in the progress window, here and for the click below,
            // so it relies on Stop being the only one.
            stopText = progress->findChild<QPushButton*>()->text();
            // Lets the event loop run for 1.2 seconds, so the progress window can renew itself; a
            // plain sleep on this thread would freeze the label and the bar.
            QTest::qWait(1200);
            laterLabel = progress->labelText();
            laterValue = progress->value();
            whenShown(modalTitled(QStringLiteral("Results")), [&](QWidget* resultsBox) {
                stoppedIn = clock.elapsed();
                stopped = static_cast<TextMessageBox*>(resultsBox)->text();
                buttonNamed(resultsBox, "okButton")->click();
            });
            // Restarted right before the click on Stop, so that stoppedIn measures only the time
            // from Stop to the Results box and not the waiting before it.
            clock.restart();
            progress->findChild<QPushButton*>()->click();
        });
        // Started before OK, so shownAfter includes starting the job as well as showing the
        // window.
        clock.start();
        buttonNamed(box, "okButton")->click();
    });
    QTest::keyClick(control(IDC_ELEMENTS_EDIT), Qt::Key_Return); // Enter runs Find
    qInfo("progress shown after %lld ms, bar at %d of 1000 within the first run, stopped in "
          "%lld ms",
          shownAfter, laterValue, stoppedIn);
    // The lower bound fails when the progress window was never seen and the value is still -1.
    QVERIFY2(shownAfter >= 0 && shownAfter < 500, "the progress window came late");
    QVERIFY2(firstLabel.startsWith(QStringLiteral("Running the benchmark\u2026")),
             qPrintable(firstLabel));
    QCOMPARE(stopText, QStringLiteral("Stop"));
    // Still the first run, yet the figures have moved by the workers' published share of it:
    // a time left exists only once some of the work is done. (The bar's thousandths may still
    // read 0 under a sanitizer's slow walk.)
    QVERIFY2(laterLabel.contains(QStringLiteral("\nRun 1 of 2\n")), qPrintable(laterLabel));
    QVERIFY2(laterLabel.contains(QStringLiteral("time left: about ")), qPrintable(laterLabel));
    // Fails if the value was never read, and also if the bar had not been started, since a
    // progress dialog reports -1 until then.
    QVERIFY(laterValue >= 0);
    QCOMPARE(stopped, QStringLiteral("The benchmark was stopped."));
    // 0.2 s on a quiet machine; the bound allows for a loaded one, and the run had most of a
    // minute left.
    QVERIFY2(stoppedIn < 2000, "Stop came back late");
    QVERIFY(control(IDC_FIND)->isEnabled());
    // The check box was unchecked at the start of this test, so the thread box has to come back
    // enabled, unlike after a job that uses the processor count.
    QVERIFY(control(IDC_THREADS_EDIT)->isEnabled()); // unchecked: by the rule
    QVERIFY(!dialog_->isJobRunning());
}

// The Results box's parts: Details collapsed until asked for, Copy and Ctrl+C with the whole
// text, Save… writing the chosen format.
void QuorvexDialogTest::reportBoxDetailsCopyAndSave() {
    // The shown text and the copied text differ on purpose, so the clipboard checks below can tell
    // which of the two was taken.
    ReportBox report;
    report.text = "six lines";
    report.caption = resultsCaption;
    report.details = "Runs (1 measured):\n  run  time (ms)\n";
    report.copyText = "six lines, every digit\n\ndetails";
    // A pair is the file filter and the content to be written; its position is the number that
    // saveTo takes, so 1 below means CSV.
    report.saves = {{"JSON (*.json)", "{\"n\":5}\n"}, {"CSV (*.csv)", "run,time\n1,2\n"}};
    TextMessageBox box(report, QStringLiteral("Results"), window_.get());
    // Shown without a modal loop, so the test can work on the box directly and needs no whenShown.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* details = box.findChild<QPlainTextEdit*>(QStringLiteral("detailsText"));
    QVERIFY(details != nullptr);
    QVERIFY(!details->isVisible());
    QCOMPARE(details->toPlainText(), QString::fromStdString(report.details));
    // Measured before Details is opened, so that the box must really grow and not squeeze the
    // details into its old height.
    const int collapsed = box.height();
    buttonNamed(&box, "detailsButton")->click();
    QTRY_VERIFY(details->isVisible());
    QTRY_VERIFY(box.height() > collapsed);

    QGuiApplication::clipboard()->clear();
    buttonNamed(&box, "copyButton")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(report.copyText));
    // Cleared again, otherwise the text left by the Copy button would let the Ctrl+C check pass on
    // its own.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(report.copyText));
    QVERIFY(buttonNamed(&box, "saveButton") != nullptr);
    QVERIFY(buttonNamed(&box, "okButton")->hasFocus()); // Enter still answers

    const QString path = QDir::temp().filePath(QStringLiteral("quorvex-report-test.csv"));
    // An empty result means that the file was written; a failure comes back as a value. The last
    // check of this test forces one with a folder that does not exist.
    QCOMPARE(box.saveTo(path, 1), std::nullopt);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("run,time\n1,2\n"));
    // Removed so that a later run cannot read a file left by this one and pass without anything
    // having been written.
    saved.remove();
    QVERIFY(box.saveTo(QStringLiteral("/nonexistent-folder/x.csv"), 1).has_value());
}

void QuorvexDialogTest::reportBoxSavesToTheHistory_data() {
    QTest::addColumn<QString>("label"); // typed in the question
    QTest::addColumn<bool>("accepted"); // OK (or Cancel) at the question
    QTest::addColumn<bool>("saved");    // the history's answer
    QTest::newRow("saved under a label") << "before" << true << true;
    QTest::newRow("saved without a label") << "" << true << true;
    QTest::newRow("the history refuses") << "after" << true << false;
    // On this row the saved value is never used: the question is cancelled, so the history is not
    // asked at all.
    QTest::newRow("Cancel at the label") << "unused" << false << true;
}

// "Save to history…" asks for a label, passes it on as typed and shows the answer: the id in an
// information box (and the result is not offered again), or the failure in a warning that
// leaves the command there to try again.
void QuorvexDialogTest::reportBoxSavesToTheHistory() {
    QFETCH(QString, label);
    QFETCH(bool, accepted);
    QFETCH(bool, saved);
    std::vector<std::string> labels;
    ReportBox report;
    report.text = "six lines";
    // Records the label and gives the row's answer. It writes to labels by reference; labels and
    // report are declared before the box and so are still there when the box is destroyed.
    report.saveToHistory = [&labels, saved](const std::string& given) {
        labels.push_back(given);
        return HistorySaveAnswer{saved, saved ? "Saved to the history as result 7."
                                              : "could not save to the history \"h\": full"};
    };
    TextMessageBox box(report, QStringLiteral("Results"), window_.get());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QPushButton* button = buttonNamed(&box, "historyButton");
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), QStringLiteral("Save to &history\u2026"));

    QString question, answer;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Found by type, not by title, so that the title can be captured and compared afterwards
    // instead of being taken for granted.
    whenShown([] { return qobject_cast<QInputDialog*>(QApplication::activeModalWidget()); },
              [&](QWidget* widget) {
                  auto* input = static_cast<QInputDialog*>(widget);
                  question = input->windowTitle() + u'|' + input->labelText();
                  // After Cancel no message is expected, so no second answer is registered and the
                  // test must not wait for one.
                  if (!accepted) {
                      input->reject();
                      return;
                  }
                  // Registered before the input dialog is accepted, because accepting it leads
                  // straight to the message box, which blocks until somebody answers it.
                  whenShown(
                      [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                      [&](QWidget* shown) {
                          auto* message = static_cast<QMessageBox*>(shown);
                          answer = message->windowTitle() + u'|' + message->text();
                          icon = message->icon();
                          message->accept();
                      });
                  input->setTextValue(label);
                  input->accept();
              });
    button->click(); // returns once the question and the answer are closed
    QCOMPARE(question, QStringLiteral("Save to history|Label (optional):"));
    if (!accepted) {
        // Cancel at the question must not reach the history, not even with an empty label, and the
        // button stays usable for another try.
        QVERIFY(labels.empty());
        QVERIFY(button->isEnabled());
        return;
    }
    // Comparing the whole list also checks the number of calls: exactly one, with the label as
    // typed, and an empty label is passed on as empty.
    QCOMPARE(labels, std::vector<std::string>{label.toStdString()});
    QCOMPARE(answer, saved ? QStringLiteral("Save to history|Saved to the history as result 7.")
                           : QStringLiteral("Save to history|could not save to the history "
                                            "\"h\": full"));
    QCOMPARE(icon, saved ? QMessageBox::Information : QMessageBox::Warning);
    // A stored result must not be offered twice, so success disables the button; after a refusal
    // it stays enabled.
    QCOMPARE(button->isEnabled(), !saved);
}

void QuorvexDialogTest::aboutBoxFromTheContextMenu_data() {
    QTest::addColumn<int>("target"); // IDC_STATIC: the dialog itself
    QTest::addColumn<int>("reason"); // -1: Shift+F10 pressed in the target
    QTest::newRow("right click on the dialog") << int(IDC_STATIC) << int(QContextMenuEvent::Mouse);
    QTest::newRow("Menu key in the N box") << IDC_ELEMENTS_EDIT << int(QContextMenuEvent::Keyboard);
    QTest::newRow("Shift+F10 in the N box") << IDC_ELEMENTS_EDIT << -1;
    QTest::newRow("Shift+F10 on the check box") << IDC_CPU_THREADS_CHECK << -1;
}

void QuorvexDialogTest::aboutBoxFromTheContextMenu() {
    QFETCH(int, target);
    QFETCH(int, reason);
    QString aboutTitle;
    QString aboutText;
    bool okIsDefault = false;
    bool hasPicture = false;
    // A context menu is a popup and not a modal widget, so it is found through activePopupWidget;
    // modalTitled would miss it.
    whenShown([] { return QApplication::activePopupWidget(); },
              [&](QWidget* popup) {
                  auto* menu = qobject_cast<QMenu*>(popup);
                  QVERIFY(menu != nullptr);
                  QAction* about = nullptr;
                  for (QAction* action : menu->actions()) {
                      if (action->text() == QStringLiteral("&About Quorvex..."))
                          about = action;
                  }
                  QVERIFY(about != nullptr);
                  // Registered while the menu is still open, since Return below triggers the
                  // command and the About box then blocks.
                  whenShown(modalTitled(QStringLiteral("About Quorvex")), [&](QWidget* box) {
                      aboutTitle = box->windowTitle();
                      // The last label with a text supplies aboutText, while one picture in any
                      // label is enough for hasPicture. A further text label placed after the
                      // version line would therefore change what is compared.
                      for (const QLabel* label : box->findChildren<QLabel*>()) {
                          if (!label->text().isEmpty())
                              aboutText = label->text();
                          hasPicture = hasPicture || !label->pixmap().isNull();
                      }
                      QPushButton* ok = buttonNamed(box, "IDOK");
                      okIsDefault = ok != nullptr && ok->isDefault();
                      // Sent only after everything has been read from the box, because it closes
                      // it.
                      QTest::keyClick(box, Qt::Key_Return); // the default button ends the box
                  });
                  menu->setActiveAction(about);
                  QTest::keyClick(menu, Qt::Key_Return);
              });
    QWidget* receiver =
        target == IDC_STATIC ? static_cast<QWidget*>(window_.get()) : control(target);
    // Shift+F10 has to go through the normal key handling and needs the focus in the target. The
    // other reasons are sent as finished context menu events, without a mouse click or a Menu key.
    if (reason == -1) {
        receiver->setFocus();
        QTest::keyClick(receiver, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        const QPoint position(5, 5);
        // The event carries the position twice, relative to the receiver and on the screen.
        QContextMenuEvent event(QContextMenuEvent::Reason(reason), position,
                                receiver->mapToGlobal(position));
        QApplication::sendEvent(receiver, &event);
    }
    // These values are read without waiting: the test relies on the menu and the About box running
    // to their end before keyClick or sendEvent returns.
    QCOMPARE(aboutTitle, QStringLiteral("About Quorvex"));
    QCOMPARE(aboutText, QStringLiteral("Quorvex Version 1.0"));
    QVERIFY(okIsDefault);
    QVERIFY(hasPicture);
    QVERIFY(window_->isVisible()); // the About box ended, the dialog did not
}

void QuorvexDialogTest::scalingChartFromTheContextMenu() {
    // These two values have to turn up again in the chart's result, which shows that the chart
    // takes its settings from the dialog's boxes.
    qobject_cast<QLineEdit*>(control(IDC_ELEMENTS_EDIT))->setText(QStringLiteral("6"));
    qobject_cast<QLineEdit*>(control(IDC_TIMES_EDIT))->setText(QStringLiteral("2"));
    bool hadEntry = false;
    QStringList dialogEntries; // the rules' commands and the window's own, in menu order
    whenShown([] { return QApplication::activePopupWidget(); },
              [&](QWidget* popup) {
                  auto* menu = qobject_cast<QMenu*>(popup);
                  QVERIFY(menu != nullptr);
                  for (QAction* action : menu->actions()) {
                      // Collecting starts at the About command and takes every later entry.
                      // Whatever the edit box puts before it is left out, while an unexpected
                      // entry or a separator after it makes the comparison below fail.
                      if (action->text() == QStringLiteral("&About Quorvex...") ||
                          !dialogEntries.isEmpty())
                          dialogEntries.append(action->text());
                      if (action->text() == QStringLiteral("&Scaling chart\u2026")) {
                          hadEntry = true;
                          menu->setActiveAction(action);
                      }
                  }
                  QTest::keyClick(menu, Qt::Key_Return);
              });
    control(IDC_ELEMENTS_EDIT)->setFocus();
    QTest::keyClick(control(IDC_ELEMENTS_EDIT), Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(hadEntry);
    QCOMPARE(
        dialogEntries,
        QStringList({QStringLiteral("&About Quorvex..."), QStringLiteral("&Scaling chart\u2026"),
                     QStringLiteral("&History\u2026"), QStringLiteral("He&lp")}));

    // The chart is a window of its own, so it is looked up among the top-level windows by type.
    ScalingChartWindow* chart = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<ScalingChartWindow*>(widget))
            chart = found;
    }
    QVERIFY(chart != nullptr);
    QVERIFY(chart->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!chart->isRunning(), 30000);
    // A reference into the chart window, so the checks have to be done before close deletes it.
    const SweepResult& result = chart->result();
    QCOMPARE(result.n, 6u);
    QCOMPARE(result.runs, 2u);
    // With the check box checked the sweep has to end at the processor count, and the next line
    // wants one row for each thread count tried.
    QCOMPARE(result.threadCounts.back(), platform::processorCount()); // the checked box's count
    QCOMPARE(result.rows.size(), result.threadCounts.size());
    chart->close(); // deletes itself
    QVERIFY(window_->isVisible());
}

// F1 opens the help in a window of its own, once: a second F1 raises the same one.
void QuorvexDialogTest::f1OpensTheHelp() {
    // Evaluated anew at each call, which lets the waiting comparison below see a window that
    // appears later. Closed or hidden help windows are not counted.
    const auto helpWindows = [] {
        QList<QWidget*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("helpWindow") && widget->isVisible())
                found.append(widget);
        return found;
    };
    QVERIFY(helpWindows().isEmpty());
    QTest::keyClick(window_.get(), Qt::Key_F1);
    QTRY_COMPARE(helpWindows().size(), 1);
    auto* text = helpWindows().front()->findChild<QPlainTextEdit*>(QStringLiteral("helpText"));
    QVERIFY(text != nullptr);
    QVERIFY(text->toPlainText().contains(QStringLiteral("Find (Enter)")));
    QTest::keyClick(window_.get(), Qt::Key_F1);
    QCOMPARE(helpWindows().size(), 1);
    // The help is a separate window and does not belong to the pair that cleanup destroys, so the
    // test closes it itself.
    helpWindows().front()->close();
}

void QuorvexDialogTest::ctrlCCopiesTheWholeText() {
    QGuiApplication::clipboard()->clear();
    const std::string text = resultsText({10, 4, 1, 4, 123}, "3628800");
    // Nothing selected: the whole text.
    QString copied;
    // The messageBox call below blocks, so the copying has to be done from a poller, and Escape
    // comes last because it closes the box.
    whenShown(modalTitled(QStringLiteral("Results")), [&copied](QWidget* box) {
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        QTest::keyClick(box, Qt::Key_Escape); // an OK-only box: Escape answers OK
    });
    // Checks the return value too: with OK as the only button, Escape must count as OK and not as
    // Cancel.
    QCOMPARE(window_->messageBox(text, resultsCaption, MessageBoxButtons::ok), IDOK);
    QCOMPARE(copied, QString::fromStdString(text));
}

void QuorvexDialogTest::longConfirmationFitsTheScreen_data() {
    QTest::addColumn<QRect>("screen"); // the available area in device-independent pixels
    QTest::addColumn<bool>("scrolls");
    // Its digits in the box's own font: on no screen here do 9,999 of them fit in 80% of it.
    QTest::newRow("1280x800") << QRect(0, 0, 1280, 800) << true;
    // The same screen as above in device-independent pixels: 1280 / 1.5 = 853.3 and 800 / 1.5 =
    // 533.3, cut to whole pixels.
    QTest::newRow("1280x800 at scale 1.5") << QRect(0, 0, 853, 533) << true;
    QTest::newRow("1280x800 at scale 2") << QRect(0, 0, 640, 400) << true;
    QTest::newRow("2560x1600") << QRect(0, 0, 2560, 1600) << false;
}

namespace {

// The confirmation as the dialog shows it, for count.
std::unique_ptr<TextMessageBox> confirmationBox(const std::string& count, QWidget* owner) {
    // Handed back unshown, so that a test can call fitInto with a screen of its own choice before
    // the box appears.
    return std::make_unique<TextMessageBox>(confirmationReportBox(count),
                                            QStringLiteral("Confirmation"), owner);
}

// A missing or hidden widget counts as not in the box, so callers can pass the result of findChild
// unchecked. The position is mapped because the widget may be nested deeper than a direct child.
bool inBox(QWidget* box, QWidget* widget) {
    return widget != nullptr && widget->isVisible() &&
           box->rect().contains(QRect(widget->mapTo(box, QPoint(0, 0)), widget->size()));
}

} // namespace

// The N = 3249 confirmation: the question and the buttons always in view, the digits scrolled
// by keyboard and wheel when the screen is too small for them, the text selectable.
void QuorvexDialogTest::longConfirmationFitsTheScreen() {
    QFETCH(QRect, screen);
    QFETCH(bool, scrolls);
    const std::string count = factorialCountText(3249);
    const QString text = QString::fromStdString(confirmationText(count));
    const auto owned = confirmationBox(count, window_.get());
    TextMessageBox& box = *owned;
    // Called before show, so the box is laid out for the screen in the row and not for the one the
    // test happens to run on.
    box.fitInto(screen);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The box's own size leaves out the window frame, so an allowance for it is added before
    // comparing with the screen.
    QVERIFY2(box.width() + TextMessageBox::frameAllowanceWidth <= screen.width(),
             qPrintable(QString::number(box.width())));
    QVERIFY2(box.height() + TextMessageBox::frameAllowanceHeight <= screen.height(),
             qPrintable(QString::number(box.height())));
    auto* question = box.findChild<QLabel*>(QStringLiteral("lastLine"));
    QVERIFY(question != nullptr);
    QCOMPARE(question->text(), QStringLiteral(" Do you want to continue?"));
    QVERIFY(inBox(&box, question));
    for (const char* name : {"okButton", "cancelButton"})
        QVERIFY2(inBox(&box, buttonNamed(&box, name)), name);

    auto* view = box.findChild<QTextEdit*>(QStringLiteral("messageText"));
    auto* digitLine = box.findChild<QLabel*>(QStringLiteral("keptLine"));
    QVERIFY(digitLine != nullptr);
    // The text is spread over three widgets. Joined with line breaks they must give the original
    // again, so nothing is lost, doubled or shortened.
    QCOMPARE(view->toPlainText() + u'\n' + digitLine->text() + u'\n' + question->text(),
             text); // all 9,999 digits
    QVERIFY(view->textInteractionFlags() & Qt::TextSelectableByMouse);
    // In this test the text may shrink to three quarters of the box's font, but no further; the
    // 0.01 only absorbs floating-point rounding.
    QVERIFY(view->font().pointSizeF() >= 0.75 * box.font().pointSizeF() - 0.01);
    QScrollBar* bar = view->verticalScrollBar();
    if (!scrolls) {
        // A maximum of 0 means that there is nothing to scroll. The next line confirms it from the
        // sizes, in case text were cut without a scroll bar.
        QCOMPARE(bar->maximum(), 0); // nothing hidden below
        QVERIFY(view->document()->size().height() <= view->viewport()->height());
        return;
    }
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    // The keys are sent to the box and not to the text view, so this also proves that the box
    // passes them on while a button has the focus.
    QTest::keyClick(&box, Qt::Key_PageDown);
    QVERIFY(bar->value() > 0);
    QTest::keyClick(&box, Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(&box, Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
    // Wheel events go to the viewport, the inner widget that shows the text. An angle of -120 is
    // one notch towards the user, so from the top the text has to move down.
    const QPoint inside = view->viewport()->rect().center();
    QWheelEvent wheel(inside, view->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(bar->value() > 0);
    QVERIFY(buttonNamed(&box, "okButton")->hasFocus()); // Enter still answers
}

void QuorvexDialogTest::confirmationAtEverySize_data() {
    // A row uses either n or digits; the other is 0. Only the length of the number matters for the
    // layout, so the digits rows can hit the limit exactly, which factorials do not.
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("digits"); // when not 0, a count of this many digits instead of n!'s
    QTest::addColumn<int>("scale");
    for (const int scale : {1, 2}) {
        for (const int n : {3248, 5900, 10'000, 19'999, 20'001, 1'000'000})
            QTest::addRow("N = %d at scale %d", n, scale) << n << 0 << scale;
        // Either side of the whole-count limit.
        for (const int digits : {19'999, 20'000, 20'001})
            QTest::addRow("%d digits at scale %d", digits, scale) << 0 << digits << scale;
    }
}

// The confirmation on a 1280x800 screen, as scale 1 and 2 leave it in device-independent
// pixels: never taller than 80% of the area, the question, the digit count and the buttons in
// view, the digits in the box's own font, Copy and Save… whenever the number is not all in view
// (whenever it scrolls, or past the whole-count limit), and the gap saying what it leaves out.
void QuorvexDialogTest::confirmationAtEverySize() {
    QFETCH(int, n);
    QFETCH(int, digits);
    QFETCH(int, scale);
    // Scale 2 leaves 640 by 400 device-independent pixels, the tightest case here.
    const QRect screen(0, 0, 1280 / scale, 800 / scale);
    // 10^6! has 5,565,709 digits; which digits they are does not change the layout.
    if (n == 1'000'000)
        digits = 5'565'709;
    // Builds a number of exactly the wanted length: a first digit that is not zero and digits - 1
    // more, so 19,999 gives an 8 followed by 19,998 twos.
    const std::string count = digits > 0
                                  ? "8" + std::string(static_cast<std::size_t>(digits) - 1, '2')
                                  : factorialCountText(static_cast<std::uint32_t>(n));
    const auto owned = confirmationBox(count, window_.get());
    TextMessageBox& box = *owned;
    box.fitInto(screen);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QVERIFY2(box.height() <= screen.height() * TextMessageBox::maxHeightShare,
             qPrintable(QString::number(box.height())));
    QVERIFY(box.height() + TextMessageBox::frameAllowanceHeight <= screen.height());
    QVERIFY(box.width() + TextMessageBox::frameAllowanceWidth <= screen.width());
    auto* view = box.findChild<QTextEdit*>(QStringLiteral("messageText"));
    QVERIFY(inBox(&box, view));
    QCOMPARE(view->verticalScrollBar()->value(), 0); // the question's start in view
    QVERIFY(view->toPlainText().startsWith(
        QStringLiteral("Total number of permutations to be generated is ")));
    // Stricter than the N = 3249 test, which allows a smaller font: here the view must use the
    // box's font itself.
    QCOMPARE(view->font(), box.font()); // not shrunk
    const QString lines[][2] = {
        {QStringLiteral("keptLine"), QString::fromStdString(digitCountText(count.size()))},
        {QStringLiteral("lastLine"), QStringLiteral(" Do you want to continue?")}};
    for (const auto& [name, line] : lines) {
        auto* label = box.findChild<QLabel*>(name);
        QVERIFY2(label != nullptr, qPrintable(name));
        QCOMPARE(label->text(), line);
        QVERIFY2(inBox(&box, label), qPrintable(name));
        // Being inside the box is not enough: a label narrower than its size hint would show its
        // text cut off.
        QVERIFY(label->width() >= label->sizeHint().width());
    }
    for (const char* name : {"okButton", "cancelButton"})
        QVERIFY2(inBox(&box, buttonNamed(&box, name)), name);

    // The limit itself still counts as whole: only a number with more digits than wholeCountLimit
    // has its middle left out.
    const bool cut = count.size() > wholeCountLimit;
    QCOMPARE(view->toPlainText().contains(QStringLiteral(" more digits \u2026 ")), cut);
    if (cut) {
        // The shown number keeps countEdgeDigits at either end, so the gap has to name the total
        // minus twice that many.
        const QString gap =
            QString::fromStdString(shownCountGap(count.size() - 2 * countEdgeDigits));
        QVERIFY2(view->toPlainText().contains(gap), qPrintable(gap));
    }
    const bool scrolls = view->verticalScrollBar()->maximum() > 0;
    // showsWhole speaks of scrolling only: a shortened number that fits without a scroll bar still
    // counts as whole here, which is why offered below also looks at cut.
    QCOMPARE(box.showsWhole(), !scrolls);
    QPushButton* copy = box.findChild<QPushButton*>(QStringLiteral("copyButton"));
    QPushButton* save = box.findChild<QPushButton*>(QStringLiteral("saveButton"));
    const bool offered = scrolls || cut;
    // A button that does not exist and one that is hidden both count as not offered, so the box is
    // free to choose either.
    QCOMPARE(copy != nullptr && copy->isVisible(), offered);
    QCOMPARE(save != nullptr && save->isVisible(), offered);
    if (offered) {
        QVERIFY(inBox(&box, copy));
        QVERIFY(inBox(&box, save));
        QGuiApplication::clipboard()->clear();
        copy->click();
        // Copy has to give the complete number, also when its middle is left out on screen, and
        // nothing but the number: no question and no digit count.
        QVERIFY(QGuiApplication::clipboard()->text() == QString::fromStdString(count));
    }
    qInfo("%d digits: box %dx%d, %s", int(count.size()), box.width(), box.height(),
          scrolls ? "scrolls" : "whole");
}

// The selected and choice columns are positions in the filter list of the test: 0 is JSON, 1 is
// CSV.
void QuorvexDialogTest::saveTakesTheTypedExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("choice");
    // A typed extension that belongs to one of the formats wins over the filter selected in the
    // dialog, and the path stays as typed.
    QTest::newRow("csv typed, JSON selected") << "/tmp/x.csv" << 0 << "/tmp/x.csv" << 1;
    QTest::newRow("json typed, CSV selected") << "/tmp/x.json" << 1 << "/tmp/x.json" << 0;
    QTest::newRow("capitals") << "/tmp/X.CSV" << 0 << "/tmp/X.CSV" << 1;
    QTest::newRow("no extension: the selected one's") << "/tmp/x" << 1 << "/tmp/x.csv" << 1;
    // Only a dot in the file name counts as an extension. The one in the folder name does not, so
    // the selected format's extension is added.
    QTest::newRow("a dot in a folder only") << "/tmp/a.b/x" << 0 << "/tmp/a.b/x.json" << 0;
    QTest::newRow("another extension: the selected format")
        << "/tmp/x.txt" << 1 << "/tmp/x.txt" << 1;
}

void QuorvexDialogTest::saveTakesTheTypedExtension() {
    QFETCH(QString, typed);
    QFETCH(int, selected);
    QFETCH(QString, path);
    QFETCH(int, choice);
    // The order gives the numbers used in the table. The extension is known only from the pattern
    // in brackets, so a filter has to keep this form.
    const QStringList filters = {QStringLiteral("JSON (*.json)"), QStringLiteral("CSV (*.csv)")};
    const TextMessageBox::SaveTarget target =
        TextMessageBox::saveTarget(typed, filters, static_cast<std::size_t>(selected));
    QCOMPARE(target.path, path);
    QCOMPARE(target.choice, static_cast<std::size_t>(choice));
}

// The same box as the dialog shows it, on the screen the test runs on: ctest runs this under
// QT_SCALE_FACTOR=1.5 and 2 on a 1280x800 offscreen screen too.
void QuorvexDialogTest::confirmationOnThisScreen() {
    const QRect available = window_->screen()->availableGeometry();
    const auto owned = confirmationBox(factorialCountText(3249), window_.get());
    TextMessageBox& box = *owned;
    // fitInto is not called here, so the box has to adapt to the real screen by itself.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.width() <= available.width());
    QVERIFY(box.height() <= available.height() * TextMessageBox::maxHeightShare);
    // Copy is expected too, and it is offered only when the digits scroll or are shortened. This
    // test therefore needs a screen on which 9,999 digits do not fit, such as the 1280x800 ones.
    for (const char* name : {"keptLine", "lastLine", "okButton", "cancelButton", "copyButton"}) {
        auto* widget = box.findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(widget != nullptr && widget->isVisible(), name);
        QVERIFY2(box.rect().contains(QRect(widget->mapTo(&box, QPoint(0, 0)), widget->size())),
                 name);
    }
}

void QuorvexDialogTest::textsShowWholeInAnyFont_data() {
    QTest::addColumn<QFont>("font");
    const QFont normal = QApplication::font();
    QFont bold = normal;
    bold.setBold(true);
    QFont spaced = normal;
    // Letters take 125 percent of their normal advance, so a text grows by about a quarter while
    // the font's name and size stay the same.
    spaced.setLetterSpacing(QFont::PercentageSpacing, 125);
    QFont wideWords = normal;
    wideWords.setWordSpacing(12);
    // The style hint lets Qt choose another fixed-width font on machines that do not have this
    // one.
    QFont monospace(QStringLiteral("DejaVu Sans Mono"), normal.pointSize());
    monospace.setStyleHint(QFont::Monospace);
    QTest::newRow("the desktop's font") << normal;
    QTest::newRow("monospace: wider words than its letters suggest") << monospace;
    QTest::newRow("bold") << bold;
    QTest::newRow("letters spaced out") << spaced;
    QTest::newRow("wide word spacing") << wideWords;
}

// A wider face than the one the template was drawn for: every text shows whole, the controls
// on one band keep their order without running into each other, and all stay in the dialog.
void QuorvexDialogTest::textsShowWholeInAnyFont() {
    QFETCH(QFont, font);
    // The application font is changed only while the dialog and its window are built, and put back
    // before the first check, since a failing check leaves the function at once and would pass the
    // odd font on to later tests.
    const QFont saved = QApplication::font();
    QApplication::setFont(font);
    CQuorvexDlg dialog;
    QuorvexWindow window(dialog);
    QApplication::setFont(saved);
    const QSize least = window.baseUnits().toPixels(161, 94);
    QVERIFY(window.width() >= least.width());
    QVERIFY(window.height() >= least.height());
    std::vector<QWidget*> texts;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget))
            texts.push_back(widget);
    }
    // The three labels, the check box and the Find button. The count guards the loops below: if
    // the controls were not found, they would pass without checking anything.
    QCOMPARE(texts.size(), std::size_t{5});
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Only widgets nested deeper are checked here. The window's direct children, separate
        // windows and Qt's internal helpers, whose names begin with qt_, are passed over.
        if (widget->parentWidget() == &window || widget->isWindow() ||
            widget->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        const QRect box(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        QVERIFY2(window.rect().contains(box), qPrintable(widget->objectName()));
    }
    for (QWidget* widget : texts) {
        // The size hint is the room that the text needs in its own font, so a smaller width means
        // a cut text.
        QVERIFY2(widget->width() >= widget->sizeHint().width(),
                 qPrintable(widget->objectName() + QStringLiteral(" is cut")));
    }
    // Left to right along each row: the first label, then the N box; the labels, then their boxes.
    const std::pair<int, int> rows[] = {{IDC_THREADS_LABEL, IDC_THREADS_EDIT},
                                        {IDC_TIMES_LABEL, IDC_TIMES_EDIT}};
    for (const auto& [label, edit] : rows) {
        // The comparison below uses the width the label's text needs, not the label's own right
        // edge, because the label's box may be wider than its text.
        const QRect labelBox = window.control(label)->geometry();
        const QRect editBox = window.control(edit)->geometry();
        // The template lets the threads label reach 2 units into its box; never more than that.
        QVERIFY(labelBox.left() + window.control(label)->sizeHint().width() <=
                editBox.left() + window.baseUnits().toPixels(2, 0).width());
        QVERIFY(labelBox.left() >= 0);
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // This label is found by its text; the others are passed over. Its right edge must end
        // before the N box begins.
        if (label->text() == QStringLiteral("Find all the permutations of"))
            QVERIFY(label->geometry().right() < window.control(IDC_ELEMENTS_EDIT)->x());
    }
}

void QuorvexDialogTest::countShowsProgressAndCanBeAbandoned_data() {
    QTest::addColumn<QString>("answer"); // Cancel, close the dialog, or wait for the count
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape in the progress window") << "escape";
    QTest::newRow("close the dialog") << "close";
    QTest::newRow("the count comes") << "wait";
    QTest::newRow("Cancel during the real 1,000,000!") << "cancel real";
}

// A long count: from about 0.3 s on a busy cursor and "Computing N!…" with Cancel, the dialog
// still painting and closable; Cancel abandons the Find command as a Cancel at the confirmation
// does, and a finished count leads to the confirmation.
void QuorvexDialogTest::countShowsProgressAndCanBeAbandoned() {
    QFETCH(QString, answer);
    // The flag is shared by the whole file, so it has to be cleared here; otherwise a cancel seen
    // in an earlier row would make this one pass.
    slowCountSawCancel = false;
    // The real row keeps the dialog's own count function. It is remembered here because answer is
    // then reduced to "cancel", so that the code below treats both Cancel rows alike.
    const bool real = answer == QStringLiteral("cancel real");
    DialogServices services;
    services.launchJob = [](std::unique_ptr<BenchmarkJob>, JobCompletion&, int*) {
        return false; // never reached: every row stops before the job
    };
    if (real)
        answer = QStringLiteral("cancel");
    else
        services.computeCount =
            answer == QStringLiteral("wait") ? countInASecond : countUntilCancelled;
    // The window from init was built with default services, so it is replaced; from here on
    // window_ and control refer to the new one.
    QVERIFY(restart(services));
    window_->setControlText(IDC_ELEMENTS_EDIT, "1000000");
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    qint64 answeredIn = -1;
    QString label;
    bool busyCursor = false;
    bool findDisabled = false;
    QString confirmation;
    QString asked;
    // Registered before the click on Find, which stays in the wait for the count until one of
    // these answers ends it.
    whenShown(visibleProgress, [&](QWidget* widget) {
        shownAfter = clock.elapsed();
        auto* progress = static_cast<QProgressDialog*>(widget);
        label = progress->labelText();
        busyCursor = QApplication::overrideCursor() != nullptr &&
                     QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        findDisabled = !control(IDC_FIND)->isEnabled(); // no second Find meanwhile
        QTest::qWait(50);                               // the dialog keeps answering
        // Restarted so that answeredIn counts from the answer and not from the click on Find. On
        // the row that waits it is only printed.
        clock.restart();
        if (answer == QStringLiteral("cancel"))
            progress->findChild<QPushButton*>()->click();
        else if (answer == QStringLiteral("escape"))
            QTest::keyClick(progress, Qt::Key_Escape);
        else if (answer == QStringLiteral("close")) {
            // Work runs: the close box asks first, and Yes ends the count and the dialog.
            whenShown(modalTitled(QStringLiteral("Quorvex")), [&](QWidget* box) {
                asked = static_cast<TextMessageBox*>(box)->text();
                buttonNamed(box, "yesButton")->click();
            });
            window_->close();
        }
    });
    if (answer == QStringLiteral("wait")) {
        // Cancelled here on purpose: the test is about the count and must not go on to start a
        // job.
        whenShown(modalTitled(QStringLiteral("Confirmation")), [&](QWidget* box) {
            confirmation = static_cast<TextMessageBox*>(box)->text();
            buttonNamed(box, "cancelButton")->click();
        });
    }
    clock.start();
    QTest::mouseClick(control(IDC_FIND), Qt::LeftButton); // returns once the command is over
    answeredIn = clock.elapsed();
    qInfo("progress shown after %lld ms, answered in %lld ms", shownAfter, answeredIn);

    // The clock starts just before the click, so the window should not come earlier than the
    // delay; the 20 ms allow for a timer that fires slightly early.
    QVERIFY(shownAfter >= ProgressWaitLoop::delayMs - 20);
    QVERIFY2(shownAfter < 1500, "the progress window came late"); // 0.5 s on a quiet machine
    // The elapsed time below the text, renewed by the poll.
    QVERIFY2(label.startsWith(QStringLiteral("Computing N!\u2026\nElapsed: ")), qPrintable(label));
    QVERIFY(busyCursor);
    QVERIFY(findDisabled);
    QCOMPARE(visibleProgress(), nullptr);
    // The busy cursor applies to the whole application, so one that was not taken back would stay
    // in all windows, here and in later tests.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    if (answer == QStringLiteral("wait")) {
        QCOMPARE(confirmation,
                 QStringLiteral("Total number of permutations to be generated is 42\nN! has 2 "
                                "digits\n Do you want to continue?"));
    } else {
        QVERIFY2(answeredIn < 1000, "Cancel or close came back late"); // 0.2 s on a quiet one
        // Only the replaced count function sets this flag, so the row with the real count cannot
        // be checked this way. The wait is needed because the count's thread notices the request
        // on its own time.
        if (!real)
            QTRY_VERIFY(slowCountSawCancel.load());
    }
    if (answer == QStringLiteral("close")) {
        QCOMPARE(asked, QStringLiteral("A benchmark is running. Stop it and quit?"));
        QVERIFY(!window_->isVisible());
        QCOMPARE(window_->result(), IDCANCEL);
        return;
    }
    // Idle again: inputs enabled as before, the thread box by the check-box rule.
    for (const int id : {IDC_FIND, IDC_CPU_THREADS_CHECK, IDC_ELEMENTS_EDIT, IDC_TIMES_EDIT})
        QVERIFY(control(id)->isEnabled());
    QVERIFY(!control(IDC_THREADS_EDIT)->isEnabled());
    // The abandoned count's thread ends soon too (0.2 s on a quiet machine), not when its
    // product or text would have been done.
    QElapsedTimer ending;
    ending.start();
    // The dialog is usable again before the count's thread has ended, so the two are tested apart:
    // the controls above at once, the thread here with a limit of two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog_->hasWorkInFlight(), 2000);
    qInfo("the count's thread ended %lld ms after the dialog was idle again", ending.elapsed());
}

// Calls posted to the dialog's thread after its window has gone are dropped, whichever thread
// posts them.
void QuorvexDialogTest::completionAfterTheWindowHasGoneIsDropped() {
    // A shared pointer taken while the window exists keeps this object alive after the window is
    // gone, which is what makes posting that late possible at all.
    std::shared_ptr<DialogThread> thread = window_->dialogThread();
    bool ran = false;
    thread->post([&ran] { ran = true; });
    QTRY_VERIFY(ran); // while the window is there, the call arrives
    ran = false;
    // This call is queued while the window still exists but has not run when it goes; the one from
    // the other thread is posted afterwards. Both have to be dropped.
    thread->post([&ran] { ran = true; });
    window_.reset(); // before the queued call has run
    // join makes sure that the post has been made before the events are processed, and that the
    // thread no longer uses ran or thread when the test ends.
    std::thread([thread, &ran] { thread->post([&ran] { ran = true; }); }).join();
    QCoreApplication::processEvents();
    // Gives a call that was delivered late the time to run, so that a false value really means
    // dropped and not merely delayed.
    QTest::qWait(20);
    QVERIFY(!ran);
}

void QuorvexDialogTest::iconAtEverySize() {
    const QIcon icon = iconOf(IconHandle{IDR_MAINFRAME});
    for (const int size : iconGroupSizes) {
        const QString file = QStringLiteral(":/icons/quorvex-%1.png").arg(size);
        // A missing picture loads as an empty image of size 0 by 0, so this catches a forgotten
        // resource as well as one with wrong dimensions.
        QVERIFY2(QImage(file).size() == QSize(size, size), qPrintable(file));
        QCOMPARE(icon.pixmap(size, size).size(), QSize(size, size));
    }
    // An icon made only of fixed pictures does not enlarge them beyond their own size, so getting
    // the full 512 pixels shows that a scalable source is used.
    QCOMPARE(icon.pixmap(512, 512).size(), QSize(512, 512)); // drawn from the scalable picture
}

void QuorvexDialogTest::commandLineAnswersWithoutAWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status"); // -1: the dialog starts
    // Only the beginning of the output is compared, so the help text may grow after its first
    // words. An empty entry matches any output and checks nothing.
    QTest::addColumn<QString>("output");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: quorvex";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: quorvex";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "quorvex 1.0.0.1\n";
    QTest::newRow("-v after a Qt option")
        << QStringList{"-platform", "offscreen", "-v"} << 0 << "quorvex 1.0.0.1\n";
    QTest::newRow("Qt options only") << QStringList{"-platform", "offscreen"} << -1 << "";
    QTest::newRow("nothing") << QStringList{} << -1 << "";
}

void QuorvexDialogTest::commandLineAnswersWithoutAWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    // Holds the characters that the views point to. It has to be filled completely before views is
    // built, since growing it could move the strings, and it must outlive the call.
    std::vector<std::string> storage;
    for (const QString& argument : arguments)
        storage.push_back(argument.toStdString());
    const std::vector<std::string_view> views(storage.begin(), storage.end());
    std::ostringstream out;
    const std::optional<int> answered = answerCommandLine(views, out);
    // The empty answer, which means that the dialog should start, is mapped to the table's -1.
    QCOMPARE(answered.value_or(-1), status);
    QVERIFY2(QString::fromStdString(out.str()).startsWith(output), out.str().c_str());
}

void QuorvexDialogTest::displayCheck_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<bool>("available");
    QTest::newRow("nothing set") << QStringList{} << QStringList{} << false;
    QTest::newRow("X11 display") << QStringList{} << QStringList{"DISPLAY=:0"} << true;
    // A variable that is set but empty has to count like one that is not set.
    QTest::newRow("empty X11 display") << QStringList{} << QStringList{"DISPLAY="} << false;
    QTest::newRow("Wayland display")
        << QStringList{} << QStringList{"WAYLAND_DISPLAY=wayland-0"} << true;
    QTest::newRow("offscreen platform")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=offscreen"} << true;
    QTest::newRow("offscreen with options")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=offscreen:size=1280x800"} << true;
    // Naming the xcb platform is not enough: it also needs a display. The offscreen platform above
    // does not.
    QTest::newRow("xcb without display")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb"} << false;
    QTest::newRow("xcb with display")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:1"} << true;
    // With a list separated by semicolons one usable entry is enough: no Wayland display is set
    // here, but xcb has its DISPLAY.
    QTest::newRow("fallback list")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:1"} << true;
    // The platform can also come from the arguments. This row includes the program name and leaves
    // the environment empty, so only the option can give the answer.
    QTest::newRow("-platform argument")
        << QStringList{"quorvex", "-platform", "minimal"} << QStringList{} << true;
}

void QuorvexDialogTest::displayCheck() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, available);
    std::vector<std::string> storage;
    for (const QString& argument : arguments)
        storage.push_back(argument.toStdString());
    const std::vector<std::string_view> views(storage.begin(), storage.end());
    std::map<std::string, std::string> variables;
    // Splits at the first equals sign only: QT_QPA_PLATFORM=offscreen:size=1280x800 gives the
    // value offscreen:size=1280x800, with the second sign kept.
    for (const QString& entry : environment)
        variables[entry.section('=', 0, 0).toStdString()] = entry.section('=', 1).toStdString();
    // Takes the place of the process environment, so the result does not depend on the machine
    // running the test. An unset variable gives no value and DISPLAY= gives an empty text, which
    // keeps the two cases apart.
    const auto lookup = [&variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    QCOMPARE(displayAvailable(views, lookup), available);
}

// Supplies main with a QApplication, which the pollers need as their parent, and runs the slots of
// the class.
QTEST_MAIN(QuorvexDialogTest)
#include "QuorvexDialogTest.moc"
