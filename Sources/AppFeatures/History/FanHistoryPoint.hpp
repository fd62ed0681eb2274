// One fan's plotted speed at one wall time, and the fan chart's labels and summary.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <QtCore/QString>
#include <cstdint>
#include <vector>

namespace orvella {

struct FanHistoryPoint {
    // Seconds since 1970.
    double time = 0;
    std::int64_t fanID = 0;
    // Always finite.
    double rpm = 0;

    bool operator==(const FanHistoryPoint&) const = default;

    // Oldest sample first (a stable sort: equal wall times keep their order); within a sample the fans in
    // their stored order; readings without a finite value left out.
    static std::vector<FanHistoryPoint> makePoints(const std::vector<HostSample>& samples);
};

namespace FanHistoryChartData {

inline constexpr std::size_t pointsNeeded = 2;

// "Fan 1" for fan 0.
QString fanLabel(std::int64_t fanID);
QString summary(const std::vector<FanHistoryPoint>& points);

} // namespace FanHistoryChartData
} // namespace orvella
