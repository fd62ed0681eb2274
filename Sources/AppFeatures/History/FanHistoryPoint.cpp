// Fan chart points, labels and summary.
#include <AppFeatures/History/FanHistoryPoint.hpp>
#include <AppFeatures/History/HistoryText.hpp>
#include <QtCore/QCoreApplication>
#include <algorithm>
#include <cmath>
#include <set>

namespace orvella {

std::vector<FanHistoryPoint> FanHistoryPoint::makePoints(const std::vector<HostSample>& samples) {
    // Sorts pointers rather than samples so no HostSample is copied; the stable sort keeps samples
    // with equal wall times in their given order.
    std::vector<const HostSample*> ordered;
    ordered.reserve(samples.size());
    for (const HostSample& sample : samples) {
        ordered.push_back(&sample);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const HostSample* a, const HostSample* b) {
        return a->wallTime.timeIntervalSince1970() < b->wallTime.timeIntervalSince1970();
    });
    std::vector<FanHistoryPoint> points;
    for (const HostSample* sample : ordered) {
        for (const FanReading& fan : sample->fans) {
            // The reading is optional; a missing, NaN or infinite value adds no point, which keeps
            // every stored rpm finite.
            const auto& rpm = fan.actualRPM.value();
            if (rpm && std::isfinite(*rpm)) {
                points.push_back({sample->wallTime.timeIntervalSince1970(), fan.id, *rpm});
            }
        }
    }
    return points;
}

namespace FanHistoryChartData {

QString fanLabel(std::int64_t fanID) {
    // Shown one-based; the sum is formed without overflow for every id a decoder can produce.
    const QString shown = fanID < 0 ? QString::number(static_cast<qlonglong>(fanID + 1))
                                    : QString::number(static_cast<qulonglong>(fanID) + 1U);
    return QCoreApplication::translate("HistoryCharts", "Fan %1").arg(shown);
}

QString summary(const std::vector<FanHistoryPoint>& points) {
    if (points.empty()) {
        return QCoreApplication::translate("HistoryCharts", "No values");
    }
    // The set counts each fan once, however many points it has.
    std::set<std::int64_t> fans;
    // Seeding from the first point is valid because the empty case has already returned.
    double lowest = points.front().rpm;
    double highest = points.front().rpm;
    for (const FanHistoryPoint& point : points) {
        fans.insert(point.fanID);
        lowest = std::min(lowest, point.rpm);
        highest = std::max(highest, point.rpm);
    }
    // %n picks the plural form from the fan count; both ends of the range are formatted by
    // HistoryText::wholeNumber.
    return QCoreApplication::translate("HistoryCharts", "%n fans, from %1 to %2 RPM", nullptr,
                                       static_cast<int>(fans.size()))
        .arg(HistoryText::wholeNumber(lowest), HistoryText::wholeNumber(highest));
}

} // namespace FanHistoryChartData
} // namespace orvella
