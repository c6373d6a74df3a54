#include "chart/ChartFiles.h"

#include "chart/SpeedupChart.h"
#include "platform/OutputFile.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QChart>
#include <QFile>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <memory>
#include <string_view>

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
        // A picture larger than the chart's natural size is the natural one drawn larger, its
        // text included, so that the text keeps its share of the picture; a smaller one is laid
        // out at its own size, where the text stays readable.
        const double factor =
            std::max(1.0, std::min(size.width() / double(naturalChartSize.width()),
                                   size.height() / double(naturalChartSize.height())));
        chart.resize(QSizeF(size) / factor);
    }
    if (chart.layout() != nullptr)
        chart.layout()->activate();
    QCoreApplication::sendPostedEvents(); // the series' geometry follows the layout by events
    scene->render(&painter, target, chart.sceneBoundingRect());
    if (ownScene)
        scene->removeItem(&chart); // the chart goes back to its owner, not with the scene
}

// The chart as the bytes of a PNG or an SVG file. Drawn in memory first, so that the file
// itself is written in one piece, and replaces the old one only when complete.
std::optional<QByteArray> chartFileBytes(QChart& chart, const QString& suffix, QSize size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    if (suffix == QLatin1String("png")) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            drawChart(chart, painter, QRectF(QPointF(0, 0), size), size);
        }
        if (!image.save(&buffer, "PNG"))
            return std::nullopt;
        return bytes;
    }
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(chart.title());
    QPainter painter;
    if (!painter.begin(&svg))
        return std::nullopt;
    drawChart(chart, painter, QRectF(QPointF(0, 0), size), size);
    // The generator reports no failure of its own: a document it finished ends with its tag.
    if (!painter.end() || !bytes.trimmed().endsWith("</svg>"))
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QString> writeChartFile(QChart& chart, const QString& path, QSize size) {
    if (chart.scene() != nullptr)
        size = chart.size().toSize();
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
        return QStringLiteral("A chart file must end in .png or .svg");
    const std::optional<QByteArray> bytes = chartFileBytes(chart, suffix, size);
    if (!bytes)
        return QStringLiteral("The chart could not be drawn");
    if (const auto error = platform::replaceFile(
            QFile::encodeName(path).toStdString(),
            std::string_view(bytes->data(), static_cast<std::size_t>(bytes->size()))))
        return QString::fromLocal8Bit(error->c_str());
    return std::nullopt;
}

std::optional<QString> saveChart(QChart& chart, const QString& path, QSize size) {
    if (const auto reason = writeChartFile(chart, path, size))
        return QStringLiteral("Could not write the chart to %1: %2.").arg(path, *reason);
    return std::nullopt;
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
    return writeChartFile(*chart.chart(), path, size);
}
