#pragma once

#include "chart/SpeedupChart.h"
#include "engine/ScalingSweep.h"
#include "platform/MachineInfo.h"

#include <QSize>

#include <QWidget>

#include <cstdint>
#include <memory>
#include <thread>

class QChartView;
class QLabel;
class QScrollArea;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

// "Scaling chart": runs the scaling sweep for one N and run count on a thread of its own, draws
// the speedup chart as the thread counts finish (the usable processors marked), shows the table
// under it and any warning about busy runs, saves the chart (PNG, SVG) at a chosen size and
// copies the table as tab-separated cells. Results come back by queued calls. Cancel, Escape and
// closing the window stop the sweep at once: the running job ends at its workers' next check,
// and the window joins the sweep's thread before it goes; the thread never touches it again. The
// window fits small screens: below its natural size the chart and the table give way.
class ScalingChartWindow : public QWidget {
    Q_OBJECT

public:
    ScalingChartWindow(const SweepSettings& settings, JobRunner runJob, QWidget* parent = nullptr);
    ~ScalingChartWindow() override;

    // Starts the sweep; once only.
    void start();
    bool isRunning() const noexcept { return running_; }
    const SweepResult& result() const noexcept { return result_; }

    // The actions behind the buttons, without their dialogs.
    void cancel();
    std::optional<QString> saveChartTo(const QString& path, QSize size = defaultChartFileSize);
    void copyTable();
    // What Copy table gives: the sweep's settings, machine and date, a blank line, then the
    // table's header and rows, cells separated by tabs.
    QString tableText() const;

    static constexpr QSize defaultChartFileSize{1600, 1000};

    // For tests and screenshots.
    QPushButton* cancelButton() const noexcept { return cancelButton_; }
    QTableWidget* table() const noexcept { return table_; }
    QLabel* status() const noexcept { return status_; }
    const SpeedupChart& chart() const noexcept { return chart_; }

    QLabel* warnings() const noexcept { return warnings_; }
    QProgressBar* progressBar() const noexcept { return progress_; }
    // The bar's steps per thread count: the running job fills its step by its share done, read
    // every progressPollMs.
    static constexpr int stepsPerJob = 1000;
    static constexpr int progressPollMs = 250;
    QPushButton* runAgainButton() const noexcept { return runAgainButton_; }

signals:
    void sweepFinished();
    // "Run again": the owner starts a new sweep of settings, if it may.
    void runAgainRequested(const SweepSettings& settings);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Channel; // shared with the sweep's thread

    // The constructor's steps, in this order.
    void setUpWidgets();
    void connectWidgets();
    void layOutWidgets();
    // The table exactly as tall as its header and a row for every planned thread count, so
    // that no row ever hides behind a scroll bar; the chart takes the rest.
    void sizeTableToItsRows();
    void addRow(const SweepRow& row, std::size_t jobsDone, std::size_t jobsTotal);
    void finish(SweepResult result);
    void saveChart();
    void showRunning(std::uint32_t threads);
    // The bar at the finished thread counts, or further into the running job by its share done.
    void showProgress();

    SweepSettings settings_;
    JobRunner runJob_;
    std::shared_ptr<Channel> channel_;
    bool started_ = false;
    bool running_ = false;
    SweepResult result_;

    SpeedupChart chart_;
    QChartView* chartView_;
    QProgressBar* progress_;
    QTimer* progressPoll_;
    QLabel* status_;
    QTableWidget* table_;
    QPushButton* cancelButton_;
    QPushButton* saveButton_;
    QPushButton* copyButton_;
    QPushButton* closeButton_;
    QPushButton* runAgainButton_;
    QLabel* warnings_;
    QScrollArea* warningsArea_; // the warnings scroll here, never pushing the table away
    platform::MachineInfo machine_;
    bool fitted_ = false;
    std::jthread thread_; // the sweep's, joined by the destructor
};
