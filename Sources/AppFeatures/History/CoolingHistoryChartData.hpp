// What the cooling chart draws: the demand line and the stretches of application control.
#pragma once

#include <DomainModels/CoolingHistorySample.hpp>
#include <optional>
#include <vector>

namespace orvella {

// Times are seconds since 1970.
struct CoolingHistoryPoint {
    double time = 0;
    std::optional<double> demand;

    bool operator==(const CoolingHistoryPoint&) const = default;
};

struct CoolingOwnershipInterval {
    double start = 0;
    // Always later than start.
    double end = 0;

    bool operator==(const CoolingOwnershipInterval&) const = default;
};

namespace CoolingHistoryChartData {

inline constexpr std::size_t samplesNeeded = 2;

// One point per sample in the given order, with or without a demand.
std::vector<CoolingHistoryPoint> points(const std::vector<CoolingHistorySample>& samples);
// One interval per consecutive pair whose earlier sample is active and whose later wall time is strictly
// later; never merged.
std::vector<CoolingOwnershipInterval> applicationIntervals(const std::vector<CoolingHistorySample>& samples);
std::vector<double> sampleTimes(const std::vector<CoolingHistorySample>& samples);

} // namespace CoolingHistoryChartData
} // namespace orvella
