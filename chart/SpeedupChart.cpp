/*
 * Builds a line chart of speedup against threads with Qt Charts and widens its axes as data needs
 * it. The constructor lays out the ideal line, an empty measured line and both axes; measured
 * points and the processor mark come later, in either order. Both calls go through setWholeTicks
 * when an axis must grow. The chart owns the series and axes added to it, so the raw pointers kept
 * here are good only while the chart lives, whoever holds it.
 */
#include "chart/SpeedupChart.h"

#include <QChart>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Whole-number ticks, 1, 2 or 5 times a power of ten apart, at most ten intervals up to top;
// the axis reaches a quarter interval past top when headroom is set, so that a point at top is
// drawn whole rather than cut by the plot's edge.
void setWholeTicks(QValueAxis& axis, double top, bool headroom = false) {
    double step = 1;
    // A top of 64 is past 10, 20 and 50 but within 100, so the ticks are 10 apart and, with
    // headroom, the axis ends at 66.5. A top of 15 gets ticks 2 apart and ends at 15.5.
    for (double scale = 1;; scale *= 10) {
        if (top <= 10 * scale) {
            step = scale;
            break;
        }
        if (top <= 20 * scale) {
            step = 2 * scale;
            break;
        }
        if (top <= 50 * scale) {
            step = 5 * scale;
            break;
        }
    }
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(0);
    axis.setTickInterval(step);
    axis.setRange(0, headroom ? top + step / 4 : top);
}

} // namespace

// owned_ is initialised from chart_, so chart_ must stay declared before it.
SpeedupChart::SpeedupChart(std::uint32_t maxThreads, const QString& title)
    : chart_(new QChart), owned_(chart_), measured_(new QLineSeries), threadAxis_(new QValueAxis),
      speedupAxis_(new QValueAxis) {
    // Zero threads count as one, so neither axis gets an empty range.
    const double top = std::max<std::uint32_t>(maxThreads, 1);
    chart_->setTitle(title.isEmpty() ? QStringLiteral("Speedup against threads") : title);
    chart_->setAnimationOptions(QChart::NoAnimation);

    auto* ideal = new QLineSeries;
    ideal->setName(QStringLiteral("ideal"));
    ideal->append(1, 1);
    ideal->append(top, top);
    QPen dashed(Qt::gray, 1.5, Qt::DashLine);
    ideal->setPen(dashed);
    measured_->setName(QStringLiteral("measured"));
    measured_->setPointsVisible(true);
    QPen solid(QColor(0x1f, 0x77, 0xb4), 2.5);
    measured_->setPen(solid);
    chart_->addSeries(ideal);
    chart_->addSeries(measured_);

    QValueAxis* threadAxis = threadAxis_;
    threadAxis->setTitleText(QStringLiteral("threads"));
    threadAxis->setLabelFormat(QStringLiteral("%d"));
    setWholeTicks(*threadAxis, top, true); // the last point lies at top
    speedupAxis_->setTitleText(QStringLiteral("speedup"));
    speedupAxis_->setLabelFormat(QStringLiteral("%d"));
    setWholeTicks(*speedupAxis_, top);
    chart_->addAxis(threadAxis, Qt::AlignBottom);
    chart_->addAxis(speedupAxis_, Qt::AlignLeft);
    // A series can be attached only to an axis of the same chart, so this follows addSeries and
    // addAxis.
    for (QLineSeries* series : {ideal, measured_}) {
        series->attachAxis(threadAxis);
        series->attachAxis(speedupAxis_);
    }
}

SpeedupChart::~SpeedupChart() = default;

void SpeedupChart::addPoint(std::uint32_t threads, double speedup) {
    measured_->append(threads, speedup);
    if (speedup > speedupAxis_->max()) {
        // On an axis ending at 4, a speedup of 5.2 moves the end to 6. The axis never shrinks
        // here.
        setWholeTicks(*speedupAxis_, std::ceil(speedup));
        // The mark's upper end, its point 1, follows the axis so that the line still spans the
        // plot.
        if (processors_ != nullptr)
            processors_->replace(1, QPointF(processorCount_, speedupAxis_->max()));
    }
}

void SpeedupChart::markProcessors(std::uint32_t processors) {
    processorCount_ = processors;
    if (processors_ == nullptr) {
        processors_ = new QLineSeries;
        QPen dotted(QColor(0xd6, 0x27, 0x28), 1.5, Qt::DotLine);
        processors_->setPen(dotted);
        chart_->addSeries(processors_);
        processors_->attachAxis(threadAxis_);
        processors_->attachAxis(speedupAxis_);
    }
    processors_->setName(processors == 1 ? QStringLiteral("1 usable processor")
                                         : QStringLiteral("%1 usable processors").arg(processors));
    // A repeated call moves the one mark. The lower end goes in first because addPoint replaces
    // the upper end by its index.
    processors_->clear();
    processors_->append(processors, 0);
    processors_->append(processors, speedupAxis_->max());
    // The current end includes the headroom: an axis for 64 threads reaches 66.5, so 66 processors
    // leave it alone and 67 widen it.
    if (processors > threadAxis_->max())
        setWholeTicks(*threadAxis_, processors, true);
}

int SpeedupChart::pointCount() const {
    return static_cast<int>(measured_->count());
}

// chart_ keeps pointing at the chart, but the destructor no longer deletes it. A second call
// returns null.
QChart* SpeedupChart::releaseChart() noexcept {
    return owned_.release();
}

QString speedupChartTitle(std::uint32_t n, std::uint32_t runs) {
    return QStringLiteral("Speedup against threads, N = %1, %2 %3")
        .arg(n)
        .arg(runs)
        .arg(runs == 1 ? QStringLiteral("run") : QStringLiteral("runs"));
}
