// The history window opening on 10,000 saved results (read, model, view, shown and painted once)
// against a QTableWidget filled with the same cells from the same listing, the plain way to show
// a table in Qt. Both sides run in each iteration, each in turn the first. Run the Release build,
// pinned:
//   taskset -c 3 build/dev/app/history/bench/app_HistoryWindowBench

#include "bignum/bench/Spread.h"
#include "history/bench/HistoryBenchSupport.h"

#include "app/history/HistoryWindow.h"

#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>

namespace {

void BM_WindowOn10000BesideTableWidget(benchmark::State& state) {
    const BenchFolder folder;
    const std::string path = folder / "history.sqlite";
    fillHistory(path, recordOfAJob(), 10'000);

    reportSideBySide(
        state, "window_ms",
        [&] {
            return millisecondsOf([&] {
                HistoryWindow opened(path);
                opened.show();
                QApplication::processEvents();
            });
        },
        "widget_ms",
        [&] {
            return millisecondsOf([&] {
                auto history = std::get<history::History>(history::History::open(path, false));
                const auto entries =
                    std::get<std::vector<history::HistoryEntry>>(history.entries());
                HistoryTableModel cells; // the same cell texts, put into items
                cells.setEntries(entries);
                QTableWidget table(cells.rowCount(), cells.columnCount());
                for (int row = 0; row < cells.rowCount(); ++row)
                    for (int column = 0; column < cells.columnCount(); ++column)
                        table.setItem(
                            row, column,
                            new QTableWidgetItem(cells.index(row, column).data().toString()));
                table.setSortingEnabled(true);
                table.resize(900, 400);
                table.show();
                QApplication::processEvents();
            });
        });
}
BENCHMARK(BM_WindowOn10000BesideTableWidget)->Iterations(11)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
