// The replay metrics over consecutive pairs of points.
#include <ThermalCore/RepresentativeTemperature.hpp>
#include <ThermalCore/ThermalReplayMetricEvaluator.hpp>
#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella {
namespace {

// Readings that are absent, infinite or outside the credible range are treated as missing. A pair
// with any missing reading adds no degree-seconds.
std::optional<double> validTemperature(const std::optional<double>& celsius) {
    if (celsius && std::isfinite(*celsius) && *celsius >= lowestCredibleCelsius &&
        *celsius <= highestCredibleCelsius) {
        return celsius;
    }
    return std::nullopt;
}

// Demand as counted for change and noise: NaN, infinities and values of 0 or less become 0, and
// values above 1 become 1. For example, 1.3 followed by 0.4 is a change of 0.6.
double countedDemand(double demand) {
    return std::isfinite(demand) && demand > 0 ? std::min(demand, 1.0) : 0.0;
}

// A strict weak order even with NaN times, which plain < would break (and with it the sort).
bool earlier(const ThermalReplayMetricPoint& a, const ThermalReplayMetricPoint& b) {
    // A number is earlier than NaN, and NaN is earlier than nothing. Two NaNs are therefore
    // equivalent, and the stable sort keeps their input order.
    if (std::isnan(a.elapsedSeconds) || std::isnan(b.elapsedSeconds)) {
        return !std::isnan(a.elapsedSeconds) && std::isnan(b.elapsedSeconds);
    }
    return a.elapsedSeconds < b.elapsedSeconds;
}

} // namespace

ThermalReplayMetrics ThermalReplayMetricEvaluator::evaluate(std::span<const ThermalReplayMetricPoint> points,
                                                            double targetTemperatureCelsius,
                                                            double materialDemandDelta) const {
    // The span is const, so the points are sorted in a copy. Points with equal times keep their
    // input order, which fixes the pairs the engagement and demand counts see.
    std::vector<ThermalReplayMetricPoint> ordered(points.begin(), points.end());
    std::stable_sort(ordered.begin(), ordered.end(), earlier);

    ThermalReplayMetrics metrics;
    for (const auto& point : ordered) {
        if (const auto celsius = validTemperature(point.temperatureCelsius)) {
            // The peak looks at every point on its own, so even a single valid point yields a
            // peak.
            metrics.peakTemperatureCelsius = metrics.peakTemperatureCelsius
                                                 ? std::max(*metrics.peakTemperatureCelsius, *celsius)
                                                 : *celsius;
        }
    }
    // With fewer than two points the loop does not run, and every metric except the peak stays 0.
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        const ThermalReplayMetricPoint& a = ordered[i - 1];
        const ThermalReplayMetricPoint& b = ordered[i];
        // NaN times give a NaN elapsed time, and equal times give 0. Such pairs add no area but
        // still count engagements and demand changes.
        const double elapsed = b.elapsedSeconds - a.elapsedSeconds;
        const auto first = validTemperature(a.temperatureCelsius);
        const auto second = validTemperature(b.temperatureCelsius);
        if (std::isfinite(elapsed) && elapsed > 0 && first && second) {
            // Each end is clipped at the target on its own. With a target of 80, readings of 82
            // and 86 over 10 s add (2+6)/2·10 = 40, and 78 then 84 over 10 s add (0+4)/2·10 = 20.
            metrics.degreeSecondsAboveTarget += elapsed *
                                                (std::max(0.0, *first - targetTemperatureCelsius) +
                                                 std::max(0.0, *second - targetTemperatureCelsius)) /
                                                2;
        }
        if (!a.applicationControlled && b.applicationControlled) {
            ++metrics.ownershipEngagementCount;
        }
        const double change =
            std::fabs(countedDemand(b.normalizedDemand) - countedDemand(a.normalizedDemand));
        metrics.noiseProxy += change;
        // A delta of 0.1 counts a change of exactly 0.1. With a delta of 0, n points count n−1
        // changes, even when the demand never moves.
        if ((materialDemandDelta > 0 && change >= materialDemandDelta) || materialDemandDelta <= 0) {
            ++metrics.materialDemandChangeCount;
        }
    }
    return metrics;
}

} // namespace orvella
