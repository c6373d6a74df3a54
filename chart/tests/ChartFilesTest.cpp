#include "chart/ChartFiles.h"
#include "chart/SpeedupChart.h"

#include "engine/tests/FakeRuns.h"

#include <QChart>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace {

SweepResult idealSweep(std::uint32_t maxThreads) {
    const JobRunner ideal = [](std::unique_ptr<BenchmarkJob> job) {
        const std::uint64_t runUs = idealRunUs(job->n, job->threads, 24'000) * 5 / 4;
        fillRunTimings(*job, std::vector<std::uint64_t>(job->times, runUs),
                       std::vector<std::uint64_t>(job->threads, 1));
        return job;
    };
    return runScalingSweep({5, 2, 0, maxThreads}, ideal);
}

// The attribute's value in the first tag named tag of an SVG text, or empty.
std::string attribute(const std::string& svg, const std::string& tag, const std::string& name) {
    const auto start = svg.find("<" + tag + " ");
    if (start == std::string::npos)
        return {};
    const auto end = svg.find('>', start);
    const auto at = svg.find(" " + name + "=\"", start);
    if (at == std::string::npos || at > end)
        return {};
    const auto value = at + name.size() + 3;
    return svg.substr(value, svg.find('"', value) - value);
}

// No test makes a QApplication of its own: writeSweepChart makes one for each call.
TEST(ChartFilesTest, PngAndSvgWithoutADisplay) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const SweepResult sweep = idealSweep(6);

    const QString png = folder.filePath(QStringLiteral("speedup.png"));
    EXPECT_EQ(writeSweepChart(sweep, png, {640, 400}), std::nullopt);
    QImage image;
    ASSERT_TRUE(image.load(png, "PNG"));
    EXPECT_EQ(image.size(), QSize(640, 400));
    int coloured = 0; // the measured line is blue; the rest is grey on white
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            coloured += pixel.blue() > pixel.red() + 60;
        }
    }
    EXPECT_GT(coloured, 200);

    const QString svgPath = folder.filePath(QStringLiteral("speedup.SVG"));
    EXPECT_EQ(writeSweepChart(sweep, svgPath, {640, 400}), std::nullopt);
    QFile file(svgPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string svg = file.readAll().toStdString();
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_EQ(attribute(svg, "svg", "viewBox"), "0 0 640 400");
    EXPECT_FALSE(attribute(svg, "svg", "width").empty());
    EXPECT_NE(svg.find("<path"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(ChartFilesTest, RefusesOtherSuffixesAndUnwritablePaths) {
    const SweepResult sweep = idealSweep(2);
    EXPECT_EQ(writeSweepChart(sweep, QStringLiteral("/tmp/speedup.jpg")),
              QStringLiteral("A chart file must end in .png or .svg"));
    EXPECT_EQ(writeSweepChart(sweep, QStringLiteral("/nonexistent/folder/speedup.png")),
              QStringLiteral("No such file or directory"));
    // The window's sentence names the file.
    const ChartApplication application;
    SpeedupChart chart(2);
    EXPECT_EQ(saveChart(*chart.chart(), QStringLiteral("/nonexistent/folder/speedup.svg")),
              QStringLiteral("Could not write the chart to /nonexistent/folder/speedup.svg: No "
                             "such file or directory."));
}

TEST(ChartFilesTest, SpeedupAxisGrowsForPointsAboveTheIdealLine) {
    const ChartApplication application;
    SpeedupChart chart(4);
    chart.addPoint(1, 1);
    chart.addPoint(4, 5.2); // superlinear, as caches can make it
    EXPECT_EQ(chart.pointCount(), 2);
    const auto axes = chart.chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    EXPECT_EQ(static_cast<QValueAxis*>(axes.front())->max(), 6);
}

// The last point lies inside the thread axis, not on the plot's edge, where it would be cut.
TEST(ChartFilesTest, LastPointKeepsAMargin) {
    const ChartApplication application;
    for (const std::uint32_t threads : {1u, 6u, 15u, 64u}) {
        SpeedupChart chart(threads);
        chart.addPoint(threads, threads * 0.9);
        const auto axes = chart.chart()->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        const double max = static_cast<QValueAxis*>(axes.front())->max();
        EXPECT_GT(max, threads * 1.015) << threads;
        EXPECT_LT(max, threads * 1.3 + 1) << threads;
    }
}

// A picture twice the natural size is the natural one drawn twice as large: its text grows
// with it rather than staying small in a big picture.
TEST(ChartFilesTest, TextScalesWithThePicture) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const SweepResult sweep = idealSweep(6);
    const QString small = folder.filePath(QStringLiteral("small.png"));
    const QString large = folder.filePath(QStringLiteral("large.png"));
    ASSERT_EQ(writeSweepChart(sweep, small, naturalChartSize), std::nullopt);
    ASSERT_EQ(writeSweepChart(sweep, large, naturalChartSize * 2), std::nullopt);
    QImage smallImage(small);
    const QImage largeImage =
        QImage(large).scaled(naturalChartSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    smallImage = smallImage.convertToFormat(largeImage.format());
    double difference = 0;
    for (int y = 0; y < smallImage.height(); ++y) {
        for (int x = 0; x < smallImage.width(); ++x)
            difference += std::abs(qGray(smallImage.pixel(x, y)) - qGray(largeImage.pixel(x, y)));
    }
    difference /= smallImage.width() * smallImage.height();
    // Grey levels per pixel, mostly white ones: 0.2 here; laid out anew at the large size, 2.8.
    EXPECT_LT(difference, 1.0);
}

} // namespace
