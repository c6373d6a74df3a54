#include "app/chart/ChartFiles.h"

#include "app/chart/SpeedupChart.h"

#include <QApplication>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <memory>

namespace {

// Lays chart out at size in a scene of its own when it has none, and draws it onto painter's
// whole target rectangle.
void drawChart(QChart& chart, QPainter& painter, const QRectF& target, QSize size) {
    QGraphicsScene* scene = chart.scene();
    std::unique_ptr<QGraphicsScene> ownScene;
    if (scene == nullptr) {
        ownScene = std::make_unique<QGraphicsScene>();
        scene = ownScene.get();
        scene->addItem(&chart);
        chart.resize(size);
    }
    if (chart.layout() != nullptr)
        chart.layout()->activate();
    QCoreApplication::sendPostedEvents(); // the series' geometry follows the layout by events
    scene->render(&painter, target, chart.sceneBoundingRect());
    if (ownScene)
        scene->removeItem(&chart); // the chart goes back to its owner, not with the scene
}

} // namespace

std::optional<QString> saveChart(QChart& chart, const QString& path, QSize size) {
    if (chart.scene() != nullptr)
        size = chart.size().toSize();
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    if (suffix == QLatin1String("png")) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            drawChart(chart, painter, QRectF(QPointF(0, 0), size), size);
        }
        if (!image.save(path, "PNG"))
            return QStringLiteral("Could not write the chart to %1.").arg(path);
        return std::nullopt;
    }
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(chart.title());
        QPainter painter;
        if (!painter.begin(&svg))
            return QStringLiteral("Could not write the chart to %1.").arg(path);
        drawChart(chart, painter, QRectF(QPointF(0, 0), size), size);
        painter.end();
        return std::nullopt;
    }
    return QStringLiteral("A chart file must end in .png or .svg: %1").arg(path);
}

ChartApplication::ChartApplication() {
    if (QCoreApplication::instance() != nullptr)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // drawing into a file needs no screen
    // QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "quorvex-run";
    static char* argv[] = {name, nullptr};
    owned_ = std::make_unique<QApplication>(argc, argv);
}

ChartApplication::~ChartApplication() = default;

std::optional<QString> writeSweepChart(const SweepResult& sweep, const QString& path, QSize size) {
    const ChartApplication application;
    const std::uint32_t maxThreads = sweep.threadCounts.empty() ? 1 : sweep.threadCounts.back();
    SpeedupChart chart(maxThreads, speedupChartTitle(sweep.n, sweep.runs));
    for (const SweepRow& row : sweep.rows)
        chart.addPoint(row.threads, row.speedup);
    return saveChart(*chart.chart(), path, size);
}
