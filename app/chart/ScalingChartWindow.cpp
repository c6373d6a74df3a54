#include "app/chart/ScalingChartWindow.h"

#include "app/qt/QueuedCalls.h"
#include "chart/ChartFiles.h"
#include "engine/JobMonitor.h"
#include "report/SweepReport.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

// What the window and its sweep thread share. The thread reaches the window only by queued
// calls, which stop with detach() before the window goes (and joins the thread); Qt drops
// calls still queued for a destroyed object.
struct ScalingChartWindow::Channel : QueuedCalls {
    explicit Channel(ScalingChartWindow* target) : QueuedCalls(target), window(target) {}

    ScalingChartWindow* const window; // dereferenced only by the calls that Qt runs
    std::atomic<bool> cancel{false};
    // Every job of the sweep reports here, one at a time; its stop ends the running job at its
    // workers' next check rather than after the run.
    JobMonitor monitor;
    // The jobs begun so far; the last of them is the one that monitor shows.
    std::atomic<std::size_t> jobsBegun{0};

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
      progressPoll_(new QTimer(this)), status_(new QLabel), table_(new QTableWidget),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"))),
      saveButton_(new QPushButton(QStringLiteral("&Save chart…"))),
      copyButton_(new QPushButton(QStringLiteral("Copy &table"))),
      closeButton_(new QPushButton(QStringLiteral("C&lose"))),
      runAgainButton_(new QPushButton(QStringLiteral("&Run again"))), warnings_(new QLabel),
      warningsArea_(new QScrollArea) {
    result_ = planScalingSweep(settings);
    machine_ = platform::collectMachineInfo();
    setUpWidgets();
    connectWidgets();
    layOutWidgets();
    setWindowTitle(QStringLiteral("Scaling chart"));
}

void ScalingChartWindow::setUpWidgets() {
    chartView_->setRenderHint(QPainter::Antialiasing);
    // Small minimums, so that the window fits a small or scaled-up screen; its natural size is
    // larger (see showEvent).
    chartView_->setMinimumSize(240, 110);
    // On a small or scaled-up screen every pixel of height goes to the plot: thin margins, the
    // legend beside the plot rather than below it.
    QChart* chart = chartView_->chart();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart_.markProcessors(machine_.usableProcessors);
    progress_->setRange(0, static_cast<int>(result_.threadCounts.size()) * stepsPerJob);
    progress_->setValue(0);
    progress_->setMinimumWidth(60);
    // Within a thread count, the bar follows the running job's monitor, as the dialog's
    // progress window does, rather than waiting for the job's row.
    progressPoll_->setInterval(progressPollMs);
    status_->setText(QStringLiteral("Ready."));
    status_->setWordWrap(true);
    status_->setMinimumWidth(0);
    QStringList header;
    for (const std::string& label : sweepTableHeader())
        header.append(QString::fromStdString(label));
    table_->setColumnCount(static_cast<int>(header.size()));
    table_->setHorizontalHeaderLabels(header);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sizeTableToItsRows();
    warnings_->setObjectName(QStringLiteral("warnings"));
    warnings_->setWordWrap(true);
    warnings_->setTextFormat(Qt::PlainText);
    warnings_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    warningsArea_->setObjectName(QStringLiteral("warningsArea"));
    warningsArea_->setWidget(warnings_);
    warningsArea_->setWidgetResizable(true);
    warningsArea_->setFrameShape(QFrame::NoFrame);
    warningsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Two lines in view; more scroll.
    warningsArea_->setMaximumHeight(warnings_->fontMetrics().lineSpacing() * 2 + 4);
    warningsArea_->hide();
    saveButton_->setEnabled(false);
    copyButton_->setEnabled(false);
    runAgainButton_->setEnabled(false);
}

void ScalingChartWindow::connectWidgets() {
    connect(progressPoll_, &QTimer::timeout, this, &ScalingChartWindow::showProgress);
    connect(cancelButton_, &QPushButton::clicked, this, &ScalingChartWindow::cancel);
    connect(saveButton_, &QPushButton::clicked, this, &ScalingChartWindow::saveChart);
    connect(copyButton_, &QPushButton::clicked, this, &ScalingChartWindow::copyTable);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    connect(runAgainButton_, &QPushButton::clicked, this,
            [this] { emit runAgainRequested(settings_); });
}

void ScalingChartWindow::layOutWidgets() {
    // The sweep's own buttons beside its progress, the result's below: two short rows, so that
    // the window stays narrow enough for a small or scaled-up screen.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton_);
    buttons->addWidget(copyButton_);
    buttons->addWidget(closeButton_);
    auto* progressLine = new QHBoxLayout;
    progressLine->addWidget(progress_);
    progressLine->addWidget(status_, 1);
    progressLine->addWidget(cancelButton_);
    progressLine->addWidget(runAgainButton_);
    // The chart takes what the table, the warnings and the two rows leave.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chartView_, 1);
    layout->addWidget(table_);
    layout->addWidget(warningsArea_);
    layout->addLayout(progressLine);
    layout->addLayout(buttons);
}

void ScalingChartWindow::sizeTableToItsRows() {
    QHeaderView* rows = table_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(0);
    rows->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int planned = static_cast<int>(result_.threadCounts.size());
    table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() +
                           planned * rows->defaultSectionSize() + 2 * table_->frameWidth());
}

ScalingChartWindow::~ScalingChartWindow() {
    // The sweep's thread has one owner, this window: once told to stop, its running job ends
    // at its workers' next check, and the thread is joined before the window goes.
    channel_->detach();
    if (thread_.joinable())
        thread_.join();
}

void ScalingChartWindow::start() {
    if (started_)
        return;
    started_ = running_ = true;
    showRunning(result_.threadCounts.front());
    SweepSettings settings = settings_;
    settings.cancel = &channel_->cancel;
    // The thread keeps the channel, and with it the cancel flag, alive for as long as it runs.
    JobRunner runJob = [channel = channel_.get(),
                        runJob = runJob_](std::unique_ptr<BenchmarkJob> job) {
        job->monitor = &channel->monitor;
        // Cleared before the count moves on, so that the window never reads the last job's
        // figures as the new one's; the job announces its own plan when it starts.
        channel->monitor.beginJob(0, 0, 0.0);
        channel->jobsBegun.fetch_add(1, std::memory_order_release);
        return runJob(std::move(job));
    };
    progressPoll_->start();
    try {
        thread_ = std::jthread([channel = channel_, settings, runJob = std::move(runJob)] {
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
        });
    } catch (const std::system_error&) {
        // No thread, so no row or end will come: the window says so and stays usable.
        running_ = false;
        progressPoll_->stop();
        cancelButton_->setEnabled(false);
        runAgainButton_->setEnabled(true);
        status_->setText(QStringLiteral("The scaling chart could not be started: the system "
                                        "refused to start its thread."));
        emit sweepFinished();
    }
}

void ScalingChartWindow::showRunning(std::uint32_t threads) {
    status_->setText(threads == 1 ? QStringLiteral("Running 1 thread\u2026")
                                  : QStringLiteral("Running %1 threads\u2026").arg(threads));
}

void ScalingChartWindow::showProgress() {
    int value = static_cast<int>(result_.rows.size()) * stepsPerJob;
    const std::size_t begun = channel_->jobsBegun.load(std::memory_order_acquire);
    if (running_ && begun > 0) {
        const double share = JobMonitor::shareDone(channel_->monitor.snapshot());
        value = std::max(value, static_cast<int>(begun - 1) * stepsPerJob +
                                    static_cast<int>(std::floor(share * stepsPerJob)));
    }
    progress_->setValue(std::min(progress_->maximum(), value));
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
    if (row.statistics.warning) {
        QString text = warnings_->text();
        if (!text.isEmpty())
            text += u'\n';
        text += (row.threads == 1 ? QStringLiteral("1 thread: ")
                                  : QStringLiteral("%1 threads: ").arg(row.threads)) +
                QString::fromStdString(*row.statistics.warning);
        warnings_->setText(text);
        warningsArea_->show();
    }
    showProgress();
    copyButton_->setEnabled(true);
    saveButton_->setEnabled(true);
    if (jobsDone < jobsTotal && cancelButton_->isEnabled())
        showRunning(result_.threadCounts[jobsDone]);
}

void ScalingChartWindow::finish(SweepResult result) {
    running_ = false;
    progressPoll_->stop();
    showProgress(); // the finished thread counts only
    result_ = std::move(result);
    cancelButton_->setEnabled(false);
    runAgainButton_->setEnabled(true);
    const std::size_t done = result_.rows.size();
    const QString counts =
        QStringLiteral("%1 of %2 thread counts").arg(done).arg(result_.threadCounts.size());
    if (result_.cancelled)
        status_->setText(QStringLiteral("Cancelled after %1.").arg(counts));
    else if (result_.failure != JobFailure::none)
        status_->setText(QStringLiteral("Stopped after %1: %2")
                             .arg(counts, QString::fromUtf8(text(result_.failure))));
    else
        status_->setText(QStringLiteral("Finished: %1.").arg(counts));
    emit sweepFinished();
}

std::optional<QString> ScalingChartWindow::saveChartTo(const QString& path, QSize size) {
    // Drawn afresh at the size asked for, not at the window's: a chart in no view is laid out at
    // the file's size.
    SpeedupChart file(settings_.maxThreads, speedupChartTitle(settings_.n, settings_.runs));
    file.markProcessors(machine_.usableProcessors);
    for (const SweepRow& row : result_.rows)
        file.addPoint(row.threads, row.speedup);
    return ::saveChart(*file.chart(), path, size);
}

namespace {

// Asks for the picture's size in pixels; nullopt when cancelled.
std::optional<QSize> askChartSize(QWidget* owner, QSize proposed) {
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Chart size"));
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    for (QSpinBox* box : {width, height}) {
        box->setRange(100, 10000);
        box->setSuffix(QStringLiteral(" px"));
    }
    width->setValue(proposed.width());
    height->setValue(proposed.height());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("&Width:"), width);
    form->addRow(QStringLiteral("&Height:"), height);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return QSize(width->value(), height->value());
}

QString tabLine(const QStringList& cells) {
    return cells.join(u'\t') + u'\n';
}

} // namespace

void ScalingChartWindow::saveChart() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save chart"), QStringLiteral("speedup.png"),
        QStringLiteral("PNG image (*.png);;SVG image (*.svg)"));
    if (path.isEmpty())
        return;
    const std::optional<QSize> size = askChartSize(this, defaultChartFileSize);
    if (!size)
        return;
    if (const auto error = saveChartTo(path, *size))
        QMessageBox::warning(this, QStringLiteral("Save chart"), *error);
}

QString ScalingChartWindow::tableText() const {
    QString text;
    text += tabLine({QStringLiteral("N"), QString::number(result_.n)});
    text += tabLine({QStringLiteral("Runs"), QString::number(result_.runs)});
    text += tabLine({QStringLiteral("Warm-ups"), QString::number(result_.warmups)});
    text += tabLine({QStringLiteral("Machine"), QStringLiteral("%1, %2 usable of %3 processors")
                                                    .arg(QString::fromStdString(machine_.cpuModel))
                                                    .arg(machine_.usableProcessors)
                                                    .arg(machine_.logicalProcessors)});
    text += tabLine({QStringLiteral("Date"), QString::fromStdString(machine_.startTime)});
    text += u'\n';
    QStringList header;
    for (const std::string& label : sweepTableHeader())
        header.append(QString::fromStdString(label));
    text += tabLine(header);
    for (const SweepRow& row : result_.rows) {
        QStringList cells;
        for (const std::string& cell : sweepTableCells(row))
            cells.append(QString::fromStdString(cell));
        text += tabLine(cells);
    }
    return text;
}

void ScalingChartWindow::copyTable() {
    QApplication::clipboard()->setText(tableText());
}

void ScalingChartWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ScalingChartWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (fitted_)
        return;
    fitted_ = true;
    // The natural size where the screen has room for it, otherwise what the screen's available
    // area leaves once the window manager's frame is allowed for.
    if (const QScreen* shown = screen()) {
        const QRect available = shown->availableGeometry();
        const QSize natural(760, 680);
        const QSize room(available.width() - 16, available.height() - 48);
        resize(natural.boundedTo(room).expandedTo(minimumSizeHint()));
    }
}

void ScalingChartWindow::closeEvent(QCloseEvent* event) {
    cancel();
    channel_->detach(); // from now on the sweep thread posts nothing to this window
    event->accept();
}
