/*
 * Drives the history window over a real SQLite file in a temporary folder and checks its table,
 * filters, page export, comparison, clipboard text, deletion, charts and keys. The set-up runs two
 * small benchmarks, saves them and fills the file to 10,000 results, and the tests then share that
 * one file through path_. Qt Test runs the slots in the order of their declaration, and the order
 * matters: the first test deletes two results, and the filter test expects exactly the 9,998 that
 * remain. Each test opens a window of its own, so filters and selections do not carry over, but
 * deletions do.
 */
#include "app/history/HistoryWindow.h"

#include "engine/Launch.h"
#include "engine/RunStatistics.h"
#include "history/tests/GeneratedHistory.h"
#include "platform/MachineInfo.h"
#include "report/ResultReport.h"

#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QGraphicsView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Runs a real benchmark to its end before returning, so the times in the record are measured and
// differ from one test run to the next. The tests may check order, counts and wording, but no
// time.
ResultRecord resultOf(std::uint32_t n, std::uint32_t threads) {
    auto job = std::make_unique<BenchmarkJob>();
    job->n = n;
    job->threads = threads;
    job->times = 5;
    // The job is moved into the run and handed back finished; from here on only done may be used.
    const std::unique_ptr<BenchmarkJob> done = runBenchmark(std::move(job));
    std::string permutations = computeRunStatistics(*done).permutationsPerRun;
    return makeResultRecord(*done, 2, std::move(permutations), platform::collectMachineInfo());
}

// Saves the record as the dialog's "Save to history…" does, with the JSON --json prints.
void save(history::History& history, const ResultRecord& record, const std::string& label) {
    // std::get throws when save returned its other alternative, so a failed save ends the set-up
    // instead of leaving the ids one short.
    std::get<std::int64_t>(history.save(record, resultJson(record).dump(), label));
}

// Binary mode keeps the size equal to the bytes on disk. A file that cannot be opened gives an
// empty string, which would pass a size limit, so callers also look for text that must be there.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        std::string pattern =
            (fs::temp_directory_path() / "quorvex-history-window-XXXXXX").string();
        // mkdtemp writes the unique name over the six X's, so the pattern has to be a writable
        // string. A new folder for each run keeps two runs from sharing a database.
        folder_ = ::mkdtemp(pattern.data());
        path_ = (folder_ / "history.sqlite").string();
        auto history = std::get<history::History>(history::History::open(path_, true));
        // The order of these saves fixes the ids that the tests select by: "first" is 1 and
        // "second" is 2. The copies take 3 to 10,000.
        save(history, resultOf(8, 2), "first");
        save(history, resultOf(7, 1), "second");
        // 9,998 more copies of the first, in one transaction.
        QVERIFY(addCopiesOfFirstResult(path_, 3, 10'000));
    }
    void cleanupTestCase() { fs::remove_all(folder_); }

    // One window goes through all the steps, and each builds on the state before it: the filter is
    // cleared before results are selected by id, and the deletion comes last because it changes
    // the file.
    void opensSortsComparesShowsCopiesAndDeletes() {
        HistoryWindow window(path_);
        window.show();
        QCOMPARE(window.model().rowCount(), 10'000);
        // Row numbers here are positions after filtering and sorting, so a row must be looked up
        // again after either changes.
        QAbstractItemModel* view = window.table()->model();
        QCOMPARE(view->rowCount(), 10'000);
        QCOMPARE(view->index(0, HistoryTableModel::id).data().toString(), QString("10000"));

        // Sorted by the median's value, not its text.
        window.table()->sortByColumn(HistoryTableModel::median, Qt::AscendingOrder);
        // Reads the number behind the cell, because as text "10.2" would sort before "9.7".
        const auto median = [&](int row) {
            return view->index(row, HistoryTableModel::median)
                .data(HistoryTableModel::sortRole)
                .toDouble();
        };
        // Spot-checks eleven neighbouring pairs, at rows 1, 998, 1995 and so on up to 9971. Equal
        // medians may stand in any order.
        for (int row = 1; row < 10'000; row += 997)
            QVERIFY(median(row - 1) <= median(row));

        // Filtered by N: the second result alone has N = 7.
        QCOMPARE(window.count()->text(), QString("10,000 saved results, 10,000 shown"));
        window.setFilter(7, std::nullopt);
        QCOMPARE(view->rowCount(), 1);
        QCOMPARE(window.count()->text(), QString("10,000 saved results, 1 shown"));
        const std::string page = (folder_ / "n7.html").string();
        // exportPage returns nullopt on success and a value on failure. The page follows the
        // filter, so "first", with N = 8, must be absent from it.
        QCOMPARE(window.exportPage(QString::fromStdString(page)), std::nullopt);
        const std::string n7 = fileText(page);
        QVERIFY(n7.find("1 result in the history") != std::string::npos);
        QVERIFY(n7.find(", listed by N = 7.") != std::string::npos);
        QVERIFY(n7.find("<td>second</td>") != std::string::npos);
        QVERIFY(n7.find("<td>first</td>") == std::string::npos);
        window.setFilter(8, std::nullopt);
        QCOMPARE(view->rowCount(), 9'999);
        QCOMPARE(window.count()->text(), QString("10,000 saved results, 9,999 shown"));
        window.setFilter(std::nullopt, std::nullopt);
        // All 10,000: within 2 MB, the older ones summarised.
        QCOMPARE(window.exportPage(QString::fromStdString(page)), std::nullopt);
        // The second export went to the same path, so this also shows that an existing page is
        // replaced.
        const std::string all = fileText(page);
        QVERIFY(all.size() < 2'000'000);
        QVERIFY(all.find("10,000 results in the history") != std::string::npos);
        QVERIFY(all.find("the older 9,000 are summarised") != std::string::npos);
        // The folder "none" does not exist, so the page cannot be written and the failure must be
        // reported.
        QVERIFY(window.exportPage(QString::fromStdString((folder_ / "none" / "x.html").string()))
                    .has_value());

        // Finds rows by id, as sorting has moved them. Each match is added to the selection, hence
        // the clearing first; the order of ids in the list has no effect, and an id that is
        // filtered out is skipped silently.
        const auto select = [&](std::initializer_list<int> ids) {
            window.table()->clearSelection();
            for (int row = 0; row < view->rowCount(); ++row) {
                const int id = view->index(row, HistoryTableModel::id).data().toInt();
                if (std::find(ids.begin(), ids.end(), id) != ids.end())
                    window.table()->selectionModel()->select(view->index(row, 0),
                                                             QItemSelectionModel::Select |
                                                                 QItemSelectionModel::Rows);
            }
        };
        select({2, 1});
        window.compareSelected();
        QVERIFY2(window.text().startsWith("Run times, B against A:\n"), qPrintable(window.text()));
        // The older one is A, whatever the order of the selection.
        QVERIFY(window.text().contains("2 \"second\""));
        QVERIFY(window.text().indexOf("1 \"first\"") < window.text().indexOf("2 \"second\""));
        QVERIFY(window.text().contains("Warning: the two differ in N: 8 against 7"));
        QCOMPARE(window.runTimesChart()->series().size(), 2);

        select({2});
        window.showSelected();
        // The five are the times set in resultOf.
        QVERIFY2(window.text().startsWith("Runs (5 measured"), qPrintable(window.text()));

        window.copySelected();
        // Result 2 is still selected from the step before, so the line after the headings starts
        // with its id and a tab.
        const QStringList lines = QApplication::clipboard()->text().split('\n');
        QCOMPARE(lines[0], QString("id\tsaved (UTC)\tlabel\tN\tthreads\truns\tmedian (ms)\t"
                                   "permutations/s\tmachine"));
        QVERIFY(lines[1].startsWith("2\t"));

        // Takes the original and one copy but leaves result 2, the only one with N = 7, which the
        // filter test needs.
        select({1, 3});
        window.deleteSelected();
        QCOMPARE(view->rowCount(), 9'998);
        QCOMPARE(window.count()->text(), QString("9,998 saved results, 9,998 shown"));
        // Opens the file anew, to show that the deletion reached the disk and not just the
        // window's model.
        auto history = std::get<history::History>(history::History::open(path_, false));
        QCOMPARE(std::get<std::vector<history::HistoryEntry>>(history.entries()).size(),
                 std::size_t{9'998});
        QVERIFY(!window.rateChart()->series().isEmpty());
    }

    // The over-time chart shows what the filters let through, one line per machine and N, and
    // the count follows the filters. Runs after the test above, which leaves 9,998 results: the
    // second (N = 7) and 9,997 copies of the first (N = 8), all on this machine.
    void chartFollowsTheFilters_data() {
        QTest::addColumn<int>("n"); // 0: every N
        QTest::addColumn<bool>("otherMachine");
        QTest::addColumn<QStringList>("series"); // their names, "N = 7" for "N = 7, <machine>"
        QTest::addColumn<QList<int>>("points");
        QTest::addColumn<QString>("count");
        QTest::newRow("no filter") << 0 << false << QStringList{"N = 7", "N = 8"}
                                   << QList<int>{1, 9'997} << "9,998 saved results, 9,998 shown";
        QTest::newRow("N = 7") << 7 << false << QStringList{"N = 7"} << QList<int>{1}
                               << "9,998 saved results, 1 shown";
        QTest::newRow("N = 8") << 8 << false << QStringList{"N = 8"} << QList<int>{9'997}
                               << "9,998 saved results, 9,997 shown";
        QTest::newRow("a machine with none")
            << 0 << true << QStringList{} << QList<int>{} << "9,998 saved results, 0 shown";
    }
    void chartFollowsTheFilters() {
        QFETCH(int, n);
        QFETCH(bool, otherMachine);
        QFETCH(QStringList, series);
        QFETCH(QList<int>, points);
        QFETCH(QString, count);
        HistoryWindow window(path_);
        window.setFilter(n == 0 ? std::nullopt : std::optional<std::uint32_t>(n),
                         otherMachine ? std::optional<QString>("no such machine") : std::nullopt);
        QCOMPARE(window.count()->text(), count);
        const QList<QAbstractSeries*> drawn = window.rateChart()->series();
        // Must come before the loop, which indexes both lists: a failed QCOMPARE returns from the
        // test.
        QCOMPARE(drawn.size(), series.size());
        for (int index = 0; index < drawn.size(); ++index) {
            const auto* line = static_cast<QXYSeries*>(drawn[index]);
            // The comma is part of the prefix, so "N = 7" cannot match a line for N = 70.
            QVERIFY2(line->name().startsWith(series[index] + ", "), qPrintable(line->name()));
            QCOMPARE(line->count(), points[index]);
        }
        // Holds for each data row, the one without any line included.
        QVERIFY(window.rateChart()->legend()->isVisible());
    }

    // Whole axis titles and short labels: the chart tall enough, the rate in a unit.
    void chartsReadWell() {
        HistoryWindow window(path_);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QChart* chart : {window.rateChart(), window.runTimesChart()})
            QVERIFY(chart->scene()->views().front()->minimumHeight() >= 200);
        const auto axes = window.rateChart()->axes(Qt::Vertical);
        QCOMPARE(axes.size(), 1);
        // Only the ending is checked, so a unit prefix may stand before it.
        QVERIFY2(axes.front()->titleText().endsWith("perm/s"),
                 qPrintable(axes.front()->titleText()));
        const double top = static_cast<QValueAxis*>(axes.front())->max();
        QVERIFY2(top < 10'000, qPrintable(QString::number(top))); // at most four digits a label
    }

    // The Delete key asks as the button does and deletes on Yes; Escape closes the window.
    void deleteKeyAsksAndEscapeCloses() {
        HistoryWindow window(path_);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QAbstractItemModel* view = window.table()->model();
        // Counted here rather than written as a number, so the test also passes when run alone:
        // 9,998 after the first test, 10,000 without it.
        const int before = view->rowCount();
        window.table()->setFocus();
        window.table()->selectRow(0);
        QString asked;
        // The question is modal, so keyClick does not return until it is answered. The answer is
        // therefore queued beforehand and runs inside the box's own event loop; asked is filled by
        // the time keyClick returns.
        QTimer::singleShot(0, &window, [&asked] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
            auto* box = static_cast<QMessageBox*>(QApplication::activeModalWidget());
            asked = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        QTest::keyClick(window.table(), Qt::Key_Delete);
        QCOMPARE(asked, QString("Delete 1 saved result(s)?"));
        QCOMPARE(view->rowCount(), before - 1);
        QCOMPARE(window.count()->text(),
                 QLocale(QLocale::English).toString(before - 1) + " saved results, " +
                     QLocale(QLocale::English).toString(before - 1) + " shown");
        QTest::keyClick(window.table(), Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    void saysWhyAFileIsNoHistory() {
        const std::string notHistory = (folder_ / "notes.txt").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the window opens it.
        std::ofstream(notHistory) << "not a history";
        HistoryWindow window(notHistory);
        QCOMPARE(window.model().rowCount(), 0);
        QCOMPARE(window.status()->text(),
                 QString::fromStdString("the history \"" + notHistory +
                                        "\" is not a history (not an SQLite database); it was "
                                        "left as it is"));
    }

private:
    // Set once in initTestCase; path_ lies inside this folder, so removing the folder removes the
    // database too.
    fs::path folder_;
    std::string path_;
};

// Supplies a main with a QApplication, which the widgets and the clipboard need. The .moc include
// has to follow because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
