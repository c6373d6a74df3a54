#include "app/chart/ScalingChartWindow.h"

#include "app/report/SweepReport.h"
#include "engine/tests/FakeRuns.h"

#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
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

// A slow runner: job number k (from 1) runs until the test allows k jobs or the job's cancel
// flag is set, as a coordinator stops before its next run.
struct Gate {
    std::atomic<int> calls{0};
    std::atomic<int> allowed{0};
    std::atomic<bool> sawCancel{false};
};

JobRunner gatedRunner(const std::shared_ptr<Gate>& gate) {
    return [gate](std::unique_ptr<BenchmarkJob> job) {
        const int call = ++gate->calls;
        while (call > gate->allowed && !(job->cancel != nullptr && job->cancel->load()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gate->sawCancel = call > gate->allowed;
        fillNearlyIdealRuns(*job);
        return job;
    };
}

const SweepSettings sixThreads{5, 2, 1, 6, nullptr};

} // namespace

class ScalingChartWindowTest : public QObject {
    Q_OBJECT

private slots:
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

        window.copyTable();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromStdString(sweepTableText(window.result())));

        QTemporaryDir folder;
        const QString png = folder.filePath(QStringLiteral("chart.png"));
        QCOMPARE(window.saveChartTo(png), std::nullopt);
        QImage image;
        QVERIFY(image.load(png));
        QVERIFY(image.width() > 100 && image.height() > 100);
        QCOMPARE(window.saveChartTo(folder.filePath(QStringLiteral("chart.svg"))), std::nullopt);
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("chart.svg"))).size() > 1000);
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
        QPointer<ScalingChartWindow> window = new ScalingChartWindow(sixThreads, gatedRunner(gate));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->start();
        QTRY_COMPARE(gate->calls.load(), 1);
        const auto closed = std::chrono::steady_clock::now();
        window->close();
        QTRY_VERIFY(window.isNull());
        QTRY_VERIFY(gate->sawCancel); // the running job sees its cancel flag
        QVERIFY(std::chrono::steady_clock::now() - closed < std::chrono::seconds(2));
        // The sweep's thread ends on its own (it held the last other reference to the gate),
        // and the calls it queued for the window are dropped.
        QTRY_COMPARE(gate.use_count(), 1L);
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
