// What the temperature and CPU charts plot and read out, from the host history.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <QtCore/QString>
#include <optional>
#include <vector>

namespace orvella {

// Times are seconds since 1970.
struct HistoryChartPoint {
    double time = 0;
    double value = 0;

    bool operator==(const HistoryChartPoint&) const = default;
};

namespace HostHistoryChartData {

// The temperature chart needs two points; the CPU chart one value.
inline constexpr std::size_t temperaturePointsNeeded = 2;
inline constexpr double temperatureTrendThreshold = 1.0;
inline constexpr double cpuTrendThreshold = 0.02;

double wallTimeSince1970(const HostSample& sample);
// The hottest present, finite reading of a sample.
std::optional<double> hottestTemperature(const HostSample& sample);
// One point per sample with a finite reading, in the samples' order.
std::vector<HistoryChartPoint> temperaturePoints(const std::vector<HostSample>& samples);
QString temperatureSummary(const std::vector<HistoryChartPoint>& points);

std::optional<double> cpuValue(const HostSample& sample);
std::vector<HistoryChartPoint> cpuPoints(const std::vector<HostSample>& samples);
QString cpuSummary(const std::vector<HistoryChartPoint>& points);

// The wall times of all samples, in order.
std::vector<double> sampleTimes(const std::vector<HostSample>& samples);
// "rising", "falling" or "stable", localised.
QString trendText(double first, double last, double threshold);

} // namespace HostHistoryChartData
} // namespace orvella
