#include "app/history/HistoryWindow.h"

#include "report/ResultReport.h"
#include "engine/Launch.h"
#include "engine/RunStatistics.h"
#include "history/tests/GeneratedHistory.h"
#include "platform/MachineInfo.h"

#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

ResultRecord resultOf(std::uint32_t n, std::uint32_t threads) {
    auto job = std::make_unique<BenchmarkJob>();
    job->n = n;
    job->threads = threads;
    job->times = 5;
    const std::unique_ptr<BenchmarkJob> done = runBenchmark(std::move(job));
    std::string permutations = computeRunStatistics(*done).permutationsPerRun;
    return makeResultRecord(*done, 2, std::move(permutations), platform::collectMachineInfo());
}

// Saves the record as the dialog's "Save to history…" does, with the JSON --json prints.
void save(history::History& history, const ResultRecord& record, const std::string& label) {
    std::get<std::int64_t>(history.save(record, resultJson(record).dump(), label));
}

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        std::string pattern =
            (fs::temp_directory_path() / "quorvex-history-window-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        path_ = (folder_ / "history.sqlite").string();
        auto history = std::get<history::History>(history::History::open(path_, true));
        save(history, resultOf(8, 2), "first");
        save(history, resultOf(7, 1), "second");
        // 9,998 more copies of the first, in one transaction.
        QVERIFY(addCopiesOfFirstResult(path_, 3, 10'000));
    }
    void cleanupTestCase() { fs::remove_all(folder_); }

    void opensSortsComparesShowsCopiesAndDeletes() {
        HistoryWindow window(path_);
        window.show();
        QCOMPARE(window.model().rowCount(), 10'000);
        QAbstractItemModel* view = window.table()->model();
        QCOMPARE(view->rowCount(), 10'000);
        QCOMPARE(view->index(0, HistoryTableModel::id).data().toString(), QString("10000"));

        // Sorted by the median's value, not its text.
        window.table()->sortByColumn(HistoryTableModel::median, Qt::AscendingOrder);
        const auto median = [&](int row) {
            return view->index(row, HistoryTableModel::median)
                .data(HistoryTableModel::sortRole)
                .toDouble();
        };
        for (int row = 1; row < 10'000; row += 997)
            QVERIFY(median(row - 1) <= median(row));

        // Filtered by N: the second result alone has N = 7.
        window.setFilter(7, std::nullopt);
        QCOMPARE(view->rowCount(), 1);
        window.setFilter(8, std::nullopt);
        QCOMPARE(view->rowCount(), 9'999);
        window.setFilter(std::nullopt, std::nullopt);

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
        QVERIFY2(window.text().startsWith("Runs (5 measured"), qPrintable(window.text()));

        window.copySelected();
        const QStringList lines = QApplication::clipboard()->text().split('\n');
        QCOMPARE(lines[0], QString("id\tsaved (UTC)\tlabel\tN\tthreads\truns\tmedian (ms)\t"
                                   "permutations/s\tmachine"));
        QVERIFY(lines[1].startsWith("2\t"));

        select({1, 3});
        window.deleteSelected();
        QCOMPARE(view->rowCount(), 9'998);
        auto history = std::get<history::History>(history::History::open(path_, false));
        QCOMPARE(std::get<std::vector<history::HistoryEntry>>(history.entries()).size(),
                 std::size_t{9'998});
        QVERIFY(!window.rateChart()->series().isEmpty());
    }

    void saysWhyAFileIsNoHistory() {
        const std::string notHistory = (folder_ / "notes.txt").string();
        std::ofstream(notHistory) << "not a history";
        HistoryWindow window(notHistory);
        QCOMPARE(window.model().rowCount(), 0);
        QCOMPARE(window.status()->text(),
                 QString::fromStdString("the history \"" + notHistory +
                                        "\" is not a history (not an SQLite database); it was "
                                        "left as it is"));
    }

private:
    fs::path folder_;
    std::string path_;
};

QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
