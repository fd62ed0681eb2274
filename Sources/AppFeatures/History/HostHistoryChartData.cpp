// Temperature and CPU points and their spoken summaries.
#include <AppFeatures/History/HistoryText.hpp>
#include <AppFeatures/History/HostHistoryChartData.hpp>
#include <QtCore/QCoreApplication>
#include <cmath>

namespace orvella::HostHistoryChartData {
namespace {

// One translation context for the trend words, both summaries and "No values".
const char* const chartsContext = "HistoryCharts";

} // namespace

double wallTimeSince1970(const HostSample& sample) {
    return sample.wallTime.timeIntervalSince1970();
}

// Absent and non-finite readings are skipped, and a sample with none gives an absent value.
std::optional<double> hottestTemperature(const HostSample& sample) {
    std::optional<double> hottest;
    for (const TemperatureReading& reading : sample.temperatures) {
        const auto& value = reading.celsius.value();
        if (value && std::isfinite(*value) && (!hottest || *value > *hottest)) {
            hottest = *value;
        }
    }
    return hottest;
}

// The reserve is only an upper bound: samples without a finite temperature are dropped, so there
// can be fewer points than samples.
std::vector<HistoryChartPoint> temperaturePoints(const std::vector<HostSample>& samples) {
    std::vector<HistoryChartPoint> points;
    points.reserve(samples.size());
    for (const HostSample& sample : samples) {
        if (const auto hottest = hottestTemperature(sample)) {
            points.push_back({wallTimeSince1970(sample), *hottest});
        }
    }
    return points;
}

QString trendText(double first, double last, double threshold) {
    if (first + threshold < last) {
        return QCoreApplication::translate(chartsContext, "rising");
    }
    if (last < first - threshold) {
        return QCoreApplication::translate(chartsContext, "falling");
    }
    return QCoreApplication::translate(chartsContext, "stable");
}

// Only the first and last points decide the trend and the range; values between them are not read.
QString temperatureSummary(const std::vector<HistoryChartPoint>& points) {
    if (points.empty()) {
        return QCoreApplication::translate(chartsContext, "No values");
    }
    const double first = points.front().value;
    const double last = points.back().value;
    // Points from 48.4 to 52.6 read "rising, from 48 to 53 degrees Celsius".
    return QCoreApplication::translate(chartsContext, "%1, from %2 to %3 degrees Celsius")
        .arg(trendText(first, last, temperatureTrendThreshold), HistoryText::wholeNumber(first),
             HistoryText::wholeNumber(last));
}

std::optional<double> cpuValue(const HostSample& sample) {
    const auto& value = sample.cpuUsage.value();
    // Unlike temperature, a sample has a single CPU value, kept only when present and finite.
    if (value && std::isfinite(*value)) {
        return *value;
    }
    return std::nullopt;
}

std::vector<HistoryChartPoint> cpuPoints(const std::vector<HostSample>& samples) {
    std::vector<HistoryChartPoint> points;
    points.reserve(samples.size());
    for (const HostSample& sample : samples) {
        if (const auto value = cpuValue(sample)) {
            points.push_back({wallTimeSince1970(sample), *value});
        }
    }
    return points;
}

QString cpuSummary(const std::vector<HistoryChartPoint>& points) {
    if (points.empty()) {
        return QCoreApplication::translate(chartsContext, "No values");
    }
    const double first = points.front().value;
    const double last = points.back().value;
    // CPU values are fractions, so the threshold of 0.02 is two percentage points: 0.30 to 0.35
    // reads "rising, from 30% to 35%" in English.
    return QCoreApplication::translate(chartsContext, "%1, from %2 to %3")
        .arg(trendText(first, last, cpuTrendThreshold), HistoryText::percentage(first),
             HistoryText::percentage(last));
}

// Every sample counts here, including those that give no temperature or CPU point.
std::vector<double> sampleTimes(const std::vector<HostSample>& samples) {
    std::vector<double> times;
    times.reserve(samples.size());
    for (const HostSample& sample : samples) {
        times.push_back(wallTimeSince1970(sample));
    }
    return times;
}

} // namespace orvella::HostHistoryChartData
