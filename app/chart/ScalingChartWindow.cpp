#include "app/chart/ScalingChartWindow.h"

#include "app/chart/ChartFiles.h"
#include "app/chart/QueuedCalls.h"
#include "app/report/SweepReport.h"
#include "engine/JobMonitor.h"

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

// What the window and its sweep thread share. The thread reaches the window only by queued
// calls, which stop with detach() before the window goes; Qt drops calls still queued for a
// destroyed object.
struct ScalingChartWindow::Channel : QueuedCalls {
    explicit Channel(ScalingChartWindow* target) : QueuedCalls(target), window(target) {}

    ScalingChartWindow* const window; // dereferenced only by the calls that Qt runs
    std::atomic<bool> cancel{false};
    // Every job of the sweep reports here, one at a time; its stop ends the running job at its
    // workers' next check rather than after the run.
    JobMonitor monitor;

    // Queues call(window) on the window's thread, unless the window has gone.
    template <class Call> void post(Call call) {
        QueuedCalls::post([target = window, call = std::move(call)]() mutable { call(*target); });
    }
    void stop() {
        cancel = true;
        monitor.requestStop();
    }
    void detach() {
        close();
        stop();
    }
};

ScalingChartWindow::ScalingChartWindow(const SweepSettings& settings, JobRunner runJob,
                                       QWidget* parent)
    : QWidget(parent), settings_(settings), runJob_(std::move(runJob)),
      channel_(std::make_shared<Channel>(this)),
      chart_(settings.maxThreads, speedupChartTitle(settings.n, settings.runs)),
      chartView_(new QChartView(chart_.releaseChart())), progress_(new QProgressBar),
      status_(new QLabel), table_(new QTableWidget),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"))),
      saveButton_(new QPushButton(QStringLiteral("Save chart…"))),
      copyButton_(new QPushButton(QStringLiteral("Copy table"))),
      closeButton_(new QPushButton(QStringLiteral("Close"))) {
    result_.n = settings.n;
    result_.runs = settings.runs;
    result_.warmups = settings.warmups;
    result_.threadCounts = sweepThreadCounts(settings.maxThreads);

    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(560, 340);
    progress_->setRange(0, static_cast<int>(result_.threadCounts.size()));
    progress_->setValue(0);
    status_->setText(QStringLiteral("Ready."));
    QStringList header;
    for (const std::string& label : sweepTableHeader())
        header.append(QString::fromStdString(label));
    table_->setColumnCount(static_cast<int>(header.size()));
    table_->setHorizontalHeaderLabels(header);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setMinimumHeight(150);
    saveButton_->setEnabled(false);
    copyButton_->setEnabled(false);

    connect(cancelButton_, &QPushButton::clicked, this, &ScalingChartWindow::cancel);
    connect(saveButton_, &QPushButton::clicked, this, &ScalingChartWindow::saveChart);
    connect(copyButton_, &QPushButton::clicked, this, &ScalingChartWindow::copyTable);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelButton_);
    buttons->addStretch();
    buttons->addWidget(saveButton_);
    buttons->addWidget(copyButton_);
    buttons->addWidget(closeButton_);
    auto* progressLine = new QHBoxLayout;
    progressLine->addWidget(progress_);
    progressLine->addWidget(status_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chartView_, 3);
    layout->addLayout(progressLine);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);

    setWindowTitle(QStringLiteral("Scaling chart"));
}

ScalingChartWindow::~ScalingChartWindow() {
    channel_->detach();
}

void ScalingChartWindow::start() {
    if (started_)
        return;
    started_ = running_ = true;
    status_->setText(QStringLiteral("Running %1 threads...").arg(result_.threadCounts.front()));
    SweepSettings settings = settings_;
    settings.cancel = &channel_->cancel;
    // The thread keeps the channel, and with it the cancel flag, alive for as long as it runs.
    JobRunner runJob = [channel = channel_.get(),
                        runJob = runJob_](std::unique_ptr<BenchmarkJob> job) {
        job->monitor = &channel->monitor;
        return runJob(std::move(job));
    };
    std::thread([channel = channel_, settings, runJob = std::move(runJob)] {
        SweepResult result =
            runScalingSweep(settings, runJob, [&channel](const SweepProgress& progress) {
                channel->post([row = *progress.row, done = progress.jobsDone,
                               total = progress.jobsTotal](ScalingChartWindow& window) {
                    window.addRow(row, done, total);
                });
            });
        channel->post([result = std::move(result)](ScalingChartWindow& window) mutable {
            window.finish(std::move(result));
        });
    }).detach();
}

void ScalingChartWindow::cancel() {
    channel_->stop();
    cancelButton_->setEnabled(false);
    if (running_)
        status_->setText(QStringLiteral("Cancelling\u2026"));
}

void ScalingChartWindow::addRow(const SweepRow& row, std::size_t jobsDone, std::size_t jobsTotal) {
    result_.rows.push_back(row);
    chart_.addPoint(row.threads, row.speedup);
    const int line = table_->rowCount();
    table_->insertRow(line);
    const std::vector<std::string> cells = sweepTableCells(row);
    for (std::size_t column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(QString::fromStdString(cells[column]));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (row.statistics.warning) // a busy machine makes this row doubtful
            item->setToolTip(QString::fromStdString(*row.statistics.warning));
        table_->setItem(line, static_cast<int>(column), item);
    }
    progress_->setValue(static_cast<int>(jobsDone));
    copyButton_->setEnabled(true);
    saveButton_->setEnabled(true);
    if (jobsDone < jobsTotal && cancelButton_->isEnabled())
        status_->setText(
            QStringLiteral("Running %1 threads...").arg(result_.threadCounts[jobsDone]));
}

void ScalingChartWindow::finish(SweepResult result) {
    running_ = false;
    result_ = std::move(result);
    cancelButton_->setEnabled(false);
    const std::size_t done = result_.rows.size();
    const QString counts =
        QStringLiteral("%1 of %2 thread counts").arg(done).arg(result_.threadCounts.size());
    if (result_.cancelled)
        status_->setText(QStringLiteral("Cancelled after %1.").arg(counts));
    else if (result_.failure != nullptr)
        status_->setText(QStringLiteral("Stopped after %1: %2").arg(counts, result_.failure));
    else
        status_->setText(QStringLiteral("Finished: %1.").arg(counts));
    emit sweepFinished();
}

std::optional<QString> ScalingChartWindow::saveChartTo(const QString& path) {
    return ::saveChart(*chartView_->chart(), path);
}

void ScalingChartWindow::saveChart() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save chart"), QStringLiteral("speedup.png"),
        QStringLiteral("PNG image (*.png);;SVG image (*.svg)"));
    if (path.isEmpty())
        return;
    if (const auto error = saveChartTo(path))
        QMessageBox::warning(this, QStringLiteral("Save chart"), *error);
}

void ScalingChartWindow::copyTable() {
    QApplication::clipboard()->setText(QString::fromStdString(sweepTableText(result_)));
}

void ScalingChartWindow::closeEvent(QCloseEvent* event) {
    cancel();
    channel_->detach(); // from now on the sweep thread posts nothing to this window
    event->accept();
}
