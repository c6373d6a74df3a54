#pragma once

#include "app/chart/SpeedupChart.h"
#include "engine/ScalingSweep.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class QChartView;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "Scaling chart": runs the scaling sweep for one N and run count on a thread of its own, draws
// the speedup chart as the thread counts finish, shows the table under it, saves the chart (PNG,
// SVG) and copies the table. Results come back by queued calls. Closing the window cancels the
// sweep at once: the running job stops before its next run and the sweep's thread then ends on
// its own, without touching the window again.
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
    std::optional<QString> saveChartTo(const QString& path);
    void copyTable();

    // For tests and screenshots.
    QPushButton* cancelButton() const noexcept { return cancelButton_; }
    QTableWidget* table() const noexcept { return table_; }
    QLabel* status() const noexcept { return status_; }
    const SpeedupChart& chart() const noexcept { return chart_; }

signals:
    void sweepFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Channel; // shared with the sweep's thread

    void addRow(const SweepRow& row, std::size_t jobsDone, std::size_t jobsTotal);
    void finish(SweepResult result);
    void saveChart();

    SweepSettings settings_;
    JobRunner runJob_;
    std::shared_ptr<Channel> channel_;
    bool started_ = false;
    bool running_ = false;
    SweepResult result_;

    SpeedupChart chart_;
    QChartView* chartView_;
    QProgressBar* progress_;
    QLabel* status_;
    QTableWidget* table_;
    QPushButton* cancelButton_;
    QPushButton* saveButton_;
    QPushButton* copyButton_;
    QPushButton* closeButton_;
};
