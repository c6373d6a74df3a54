#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QChart;
class QLineSeries;
class QValueAxis;

// "Speedup against threads, N = 12, 3 runs": the title of a sweep's chart.
QString speedupChartTitle(std::uint32_t n, std::uint32_t runs);

// The scaling chart: measured speedup against the thread count, with the ideal line
// (speedup = threads) for comparison. Needs a QApplication (QChart is a graphics widget).
class SpeedupChart {
public:
    explicit SpeedupChart(std::uint32_t maxThreads, const QString& title = {});
    ~SpeedupChart();
    SpeedupChart(const SpeedupChart&) = delete;
    SpeedupChart& operator=(const SpeedupChart&) = delete;

    // Adds a measured point; the speedup axis grows when the point lies above it.
    void addPoint(std::uint32_t threads, double speedup);
    // Marks the processors this process may use: past them more threads cannot add speed.
    void markProcessors(std::uint32_t processors);
    int pointCount() const;

    QChart* chart() const noexcept { return chart_; }
    // Hands the chart to a new owner (a QChartView); addPoint goes on working on it for as long
    // as that owner keeps it.
    QChart* releaseChart() noexcept;

private:
    QChart* chart_;
    std::unique_ptr<QChart> owned_; // empty once released
    QLineSeries* measured_;
    QValueAxis* threadAxis_;
    QValueAxis* speedupAxis_;
    QLineSeries* processors_ = nullptr;
    double processorCount_ = 0;
};
