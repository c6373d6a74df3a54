#include "app/chart/ScalingChartWindow.h"

#include "engine/JobMonitor.h"
#include "engine/tests/FakeRuns.h"
#include "report/SweepReport.h"

#include <QAbstractSeries>
#include <QChart>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// A machine that scales a little below the ideal: a run at one thread takes 24 ms.
void fillNearlyIdealRuns(BenchmarkJob& job) {
    const std::uint64_t runUs = idealRunUs(job.n, job.threads, 24'000) * (20 + job.threads) / 20;
    fillRunTimings(job, std::vector<std::uint64_t>(job.times, runUs),
                   std::vector<std::uint64_t>(job.threads, 1));
}

JobRunner fastRunner() {
    return [](std::unique_ptr<BenchmarkJob> job) {
        fillNearlyIdealRuns(*job);
        return job;
    };
}

// A slow runner: job number k (from 1) runs until the test allows k jobs or the job's monitor
// asks it to stop, as the workers of a real job end their walks mid-run.
struct Gate {
    std::atomic<int> calls{0};
    std::atomic<int> allowed{0};
    std::atomic<bool> sawCancel{false};
    std::chrono::milliseconds stopTakes{0}; // how long a stopped job takes to come back
};

JobRunner gatedRunner(const std::shared_ptr<Gate>& gate) {
    return [gate](std::unique_ptr<BenchmarkJob> job) {
        const int call = ++gate->calls;
        while (call > gate->allowed && !(job->monitor != nullptr && job->monitor->stopRequested()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gate->sawCancel = call > gate->allowed;
        if (gate->sawCancel)
            std::this_thread::sleep_for(gate->stopTakes);
        fillNearlyIdealRuns(*job);
        return job;
    };
}

const SweepSettings sixThreads{5, 2, 1, 6, nullptr};

} // namespace

class ScalingChartWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Within a thread count the bar follows the running job's monitor, not only the rows done.
    void progressMovesWithinAJob() {
        const auto gate = std::make_shared<Gate>();
        JobRunner runner = [gate](std::unique_ptr<BenchmarkJob> job) {
            const int call = ++gate->calls;
            // Half of the first of two runs, as a real job's workers publish it.
            job->monitor->beginJob(0, 2, 1000.0);
            job->monitor->beginRun();
            job->monitor->addSteps(500);
            while (call > gate->allowed && !job->monitor->stopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            fillNearlyIdealRuns(*job);
            return job;
        };
        ScalingChartWindow window(sixThreads, runner); // 1, 2, 4 and 6 threads
        QSignalSpy finished(&window, &ScalingChartWindow::sweepFinished);
        window.show();
        window.start();
        QCOMPARE(window.progressBar()->maximum(), 4 * ScalingChartWindow::stepsPerJob);
        QTRY_COMPARE(window.progressBar()->value(), 250); // a quarter into the first job
        QCOMPARE(window.table()->rowCount(), 0);
        gate->allowed = 1;
        QTRY_COMPARE(window.table()->rowCount(), 1);
        QTRY_COMPARE(window.progressBar()->value(), 1250); // and into the second
        gate->allowed = 4;
        QVERIFY(finished.wait(10000));
        QCOMPARE(window.progressBar()->value(), 4000);
    }

    void runsEveryThreadCountAndSavesAndCopies() {
        ScalingChartWindow window(sixThreads, fastRunner());
        QSignalSpy finished(&window, &ScalingChartWindow::sweepFinished);
        window.show();
        window.start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(window.table()->rowCount(), 4);
        QCOMPARE(window.chart().pointCount(), 4);
        QCOMPARE(window.table()->item(3, 0)->text(), QStringLiteral("6"));
        QCOMPARE(window.status()->text(), QStringLiteral("Finished: 4 of 4 thread counts."));
        QVERIFY(!window.cancelButton()->isEnabled());
        QVERIFY(!window.isRunning());

        // Tab-separated cells under a header of the settings, the machine and the date, so
        // that a spreadsheet takes one cell each.
        window.copyTable();
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, window.tableText());
        const QStringList lines = copied.split(u'\n');
        QCOMPARE(lines[0], QStringLiteral("N\t5"));
        QCOMPARE(lines[1], QStringLiteral("Runs\t2"));
        QCOMPARE(lines[2], QStringLiteral("Warm-ups\t1"));
        QVERIFY(lines[3].startsWith(QStringLiteral("Machine\t")));
        QVERIFY(QRegularExpression(QStringLiteral("^Date\t\\d{4}-\\d\\d-\\d\\dT"))
                    .match(lines[4])
                    .hasMatch());
        QCOMPARE(lines[5], QString());
        QStringList header;
        for (const std::string& label : sweepTableHeader())
            header.append(QString::fromStdString(label));
        QCOMPARE(lines[6], header.join(u'\t'));
        QCOMPARE(lines[7].split(u'\t').size(), header.size());
        QCOMPARE(lines[7].split(u'\t').front(), QStringLiteral("1"));
        QCOMPARE(lines.size(), 6 + 1 + 4 + 1); // and the empty text after the last line break

        QTemporaryDir folder;
        const QString png = folder.filePath(QStringLiteral("chart.png"));
        QCOMPARE(window.saveChartTo(png), std::nullopt);
        QImage image;
        QVERIFY(image.load(png));
        QCOMPARE(image.size(), QSize(1600, 1000)); // the file's own size, not the window's
        QCOMPARE(window.saveChartTo(png, QSize(640, 400)), std::nullopt);
        QVERIFY(image.load(png));
        QCOMPARE(image.size(), QSize(640, 400));
        QCOMPARE(window.saveChartTo(folder.filePath(QStringLiteral("chart.svg"))), std::nullopt);
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("chart.svg"))).size() > 1000);
    }

    // The usable processors marked on the chart, the running line in the singular, and Escape
    // that closes the window and stops its sweep.
    void marksWarnsAndClosesOnEscape() {
        const auto gate = std::make_shared<Gate>();
        ScalingChartWindow window(sixThreads, gatedRunner(gate));
        bool marked = false;
        for (QAbstractSeries* series : window.chart().chart()->series())
            marked = marked || series->name().endsWith(QStringLiteral("usable processors")) ||
                     series->name() == QStringLiteral("1 usable processor");
        QVERIFY(marked);
        window.show();
        window.start();
        QCOMPARE(window.status()->text(), QStringLiteral("Running 1 thread\u2026"));
        gate->allowed = 1;
        QTRY_COMPARE(window.status()->text(), QStringLiteral("Running 2 threads\u2026"));
        QVERIFY(!window.warnings()->isVisible()); // near-ideal runs: nothing to warn of
        QVERIFY(!window.runAgainButton()->isEnabled());

        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QTRY_VERIFY(gate->sawCancel);
    }

    void warningOfABusyRowShowsInTheWindow() {
        const JobRunner busyAtTwo = [](std::unique_ptr<BenchmarkJob> job) {
            fillNearlyIdealRuns(*job);
            if (job->threads == 2) // one slow run out of two: a spread far past the limit
                job->runTimings[1].endUs +=
                    3 * (job->runTimings[1].endUs - job->runTimings[1].startUs);
            return job;
        };
        ScalingChartWindow window(sixThreads, busyAtTwo);
        QSignalSpy finished(&window, &ScalingChartWindow::sweepFinished);
        window.show();
        window.start();
        QVERIFY(finished.wait(10000));
        QVERIFY(window.warnings()->isVisible());
        QVERIFY2(window.warnings()->text().startsWith(QStringLiteral("2 threads: Warning: ")),
                 qPrintable(window.warnings()->text()));
        QVERIFY(window.runAgainButton()->isEnabled());
        QSignalSpy again(&window, &ScalingChartWindow::runAgainRequested);
        window.runAgainButton()->click();
        QCOMPARE(again.size(), 1);
    }

    // On a 1280x800 screen at any scale (ctest runs this at 1.5 and 2) the whole window, its
    // buttons included, lies within the screen's available area.
    void fitsTheScreen() {
        ScalingChartWindow window(sixThreads, fastRunner());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect available = window.screen()->availableGeometry();
        QVERIFY2(window.width() <= available.width() && window.height() <= available.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(window.width())
                                .arg(window.height())
                                .arg(available.width())
                                .arg(available.height())));
        QVERIFY(window.minimumSizeHint().width() <= available.width());
        QVERIFY(window.minimumSizeHint().height() <= available.height());
        for (QPushButton* button : window.findChildren<QPushButton*>())
            QVERIFY2(
                window.rect().contains(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())),
                qPrintable(button->text()));
    }

    // Every row of the table in view without scrolling, the all-processors one last, also
    // once every row has warned: the warnings scroll in their own area. ctest runs this at
    // scale 1.5 and 2 on a 1280x800 screen too.
    void everyTableRowInView_data() {
        QTest::addColumn<int>("maxThreads");
        QTest::newRow("6 threads") << 6;
        QTest::newRow("15 threads") << 15;
        QTest::newRow("64 threads") << 64;
    }
    void everyTableRowInView() {
        QFETCH(int, maxThreads);
        const JobRunner busyEverywhere = [](std::unique_ptr<BenchmarkJob> job) {
            fillNearlyIdealRuns(*job);
            job->runTimings[1].endUs += 3 * (job->runTimings[1].endUs - job->runTimings[1].startUs);
            return job;
        };
        ScalingChartWindow window({5, 2, 1, static_cast<std::uint32_t>(maxThreads), nullptr},
                                  busyEverywhere);
        QSignalSpy finished(&window, &ScalingChartWindow::sweepFinished);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.start();
        QVERIFY(finished.wait(20000));
        QTest::qWait(50);
        QTableWidget* table = window.table();
        QCOMPARE(table->rowCount(), static_cast<int>(window.result().threadCounts.size()));
        QVERIFY(window.warnings()->isVisible());
        const QRect inWindow(table->mapTo(&window, QPoint(0, 0)), table->size());
        QVERIFY(window.rect().contains(inWindow));
        QCOMPARE(table->verticalScrollBar()->maximum(), 0);
        for (int row = 0; row < table->rowCount(); ++row) {
            const QRect cell = table->visualRect(table->model()->index(row, 0));
            QVERIFY2(table->viewport()->rect().contains(cell),
                     qPrintable(QStringLiteral("row %1 of %2 at %3, viewport %4 high")
                                    .arg(row + 1)
                                    .arg(table->rowCount())
                                    .arg(cell.bottom())
                                    .arg(table->viewport()->height())));
        }
        QCOMPARE(table->item(table->rowCount() - 1, 0)->text(),
                 QString::number(window.result().threadCounts.back()));
        qInfo("plot area %gx%g", window.chart().chart()->plotArea().width(),
              window.chart().chart()->plotArea().height());
        QVERIFY(window.chart().chart()->plotArea().height() >= 40);
    }

    void cancelStopsTheRunningJob() {
        const auto gate = std::make_shared<Gate>();
        ScalingChartWindow window(sixThreads, gatedRunner(gate));
        QSignalSpy finished(&window, &ScalingChartWindow::sweepFinished);
        window.show();
        window.start();
        gate->allowed = 1; // the 1-thread job finishes, the 2-thread one waits
        QTRY_COMPARE(window.table()->rowCount(), 1);
        QTRY_COMPARE(gate->calls.load(), 2);
        QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
        QVERIFY(finished.wait(5000));
        QVERIFY(gate->sawCancel);
        QCOMPARE(gate->calls.load(), 2);
        QVERIFY(window.result().cancelled);
        QCOMPARE(window.table()->rowCount(), 1);
        QCOMPARE(window.status()->text(), QStringLiteral("Cancelled after 1 of 4 thread counts."));
    }

    void closingMidSweepStopsItsJobAndIsNeverTouchedAgain() {
        const auto gate = std::make_shared<Gate>();
        gate->stopTakes = std::chrono::milliseconds(300);
        QPointer<ScalingChartWindow> window = new ScalingChartWindow(sixThreads, gatedRunner(gate));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->start();
        QTRY_COMPARE(gate->calls.load(), 1);
        const auto closed = std::chrono::steady_clock::now();
        window->close();
        QTRY_VERIFY(window.isNull());
        QTRY_VERIFY(gate->sawCancel); // the running job is asked to stop
        QVERIFY(std::chrono::steady_clock::now() - closed < std::chrono::seconds(2));
        // The window has joined its sweep's thread (which held the last other reference to the
        // gate) before it went, and the calls that thread queued for it are dropped.
        QCOMPARE(gate.use_count(), 1L);
        QTest::qWait(50);
        QCOMPARE(gate->calls.load(), 1);
    }

    // With QUORVEX_SCREENSHOT=FILE.png: a finished sweep of 15 threads, as shown on the screen.
    void screenshot() {
        const QString path = qEnvironmentVariable("QUORVEX_SCREENSHOT");
        if (path.isEmpty())
            QSKIP("QUORVEX_SCREENSHOT is not set");
        ScalingChartWindow window({11, 3, 1, 15, nullptr}, fastRunner());
        QSignalSpy finished(&window, &ScalingChartWindow::sweepFinished);
        window.resize(760, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.start();
        QVERIFY(finished.wait(10000));
        QTest::qWait(200);
        QVERIFY(window.grab().save(path));
    }
};

QTEST_MAIN(ScalingChartWindowTest)
#include "ScalingChartWindowTest.moc"
