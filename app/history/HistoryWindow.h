#pragma once

#include "app/history/HistoryTableModel.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QChart;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;

// "History": the saved results in a sortable table, filtered by N and machine; Show puts a
// result's Details text below it, Compare (two selected) the comparison's text and both sides'
// run times as strips, Delete (the button or the key, both asking first) forgets the selected
// results, Copy puts the header and the selected rows on the clipboard as tab-separated cells,
// Export… writes the listed results as an HTML page. A chart shows permutations per second over
// time for the results that the filters let through, one line per machine and N. Escape closes
// the window. The table reads only the listing's small rows; a result's JSON is read when
// it is shown or compared, so that ten thousand results open at once.
class HistoryWindow : public QWidget {
    Q_OBJECT

public:
    // The history at path; it is not created when it does not exist.
    explicit HistoryWindow(std::string path, QWidget* parent = nullptr);

    // The charts' least height: whole axis titles, readable labels.
    static constexpr int minimumChartHeight = 200;

    // Reads the listing again.
    void reload();

    // The actions behind the buttons, without their questions. Each says what went wrong in the
    // status line.
    void showSelected();
    void compareSelected();
    void deleteSelected();
    void copySelected();
    // The results that the filters list, as one self-contained HTML page written to file (all or
    // nothing); nullopt, or what went wrong.
    std::optional<QString> exportPage(const QString& file) const;

    // nullopt shows every N, or every machine (by its key text).
    void setFilter(std::optional<std::uint32_t> n, std::optional<QString> machineKey);

    // For tests and screenshots.
    QTableView* table() const noexcept { return table_; }
    QLabel* status() const noexcept { return status_; }
    // "9,999 saved results, 120 shown": the history's results and those the filters let through.
    QLabel* count() const noexcept { return count_; }
    QString text() const;
    QChart* runTimesChart() const noexcept { return runTimesChart_; }
    QChart* rateChart() const noexcept { return rateChart_; }
    const HistoryTableModel& model() const noexcept { return *model_; }

private:
    std::vector<int> selectedRows() const; // model rows, in view order
    void fillFilters();
    void fillRateChart();
    void showCount();
    void askAndDelete();
    void askAndExport();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override; // Escape closes
    void showEvent(QShowEvent* event) override;

private:
    std::string path_;
    HistoryTableModel* model_;
    QSortFilterProxyModel* filter_;
    QComboBox* nFilter_;
    QComboBox* machineFilter_;
    QTableView* table_;
    QLabel* status_;
    QLabel* count_;
    QTabWidget* tabs_;
    QPlainTextEdit* text_;
    QChart* runTimesChart_;
    QChart* rateChart_;
    QPushButton* showButton_;
    QPushButton* compareButton_;
    QPushButton* deleteButton_;
    QPushButton* copyButton_;
    QPushButton* exportButton_;
    QPushButton* closeButton_;
};

// The context menu's "History...": the window over history::historyPath(), a window of its own
// beside owner (one at a time: a second call raises it); a message box when there is no place
// for the history.
void openHistoryWindow(QWidget* owner);
