// Scores a replayed (or recorded) run: peak temperature, degree-seconds above a target, how often the
// application took fan control, how often the demand changed materially, and the total demand movement.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace orvella {

struct ThermalReplayMetricPoint {
    double elapsedSeconds = 0;
    std::optional<double> temperatureCelsius;
    double normalizedDemand = 0;
    bool applicationControlled = false;

    bool operator==(const ThermalReplayMetricPoint& other) const = default;
};

struct ThermalReplayMetrics {
    // The largest temperature that is present, finite and within −20...130 °C.
    std::optional<double> peakTemperatureCelsius;
    double degreeSecondsAboveTarget = 0;
    std::int64_t ownershipEngagementCount = 0;
    std::int64_t materialDemandChangeCount = 0;
    // The sum of the demand's movements between consecutive points: a proxy for fan noise.
    double noiseProxy = 0;

    bool operator==(const ThermalReplayMetrics& other) const = default;
};

struct ThermalReplayMetricEvaluator {
    // The points are taken in time order (a stable sort; points without a time, NaN, come last). Pairs of
    // consecutive points add the trapezoid of the temperature above the target, an engagement when
    // control goes from the system to the application, and their demand change; a change counts as
    // material at or above a positive delta, always for a delta of 0 or less, and never for a NaN delta.
    ThermalReplayMetrics evaluate(std::span<const ThermalReplayMetricPoint> points,
                                  double targetTemperatureCelsius, double materialDemandDelta) const;
};

} // namespace orvella
