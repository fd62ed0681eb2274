// The RC forecast and the least-squares slope of the newest samples.
#include <RuntimePrimitives/Clamping.hpp>
#include <ThermalCore/RepresentativeTemperature.hpp>
#include <ThermalCore/ThermalForecaster.hpp>
#include <algorithm>
#include <array>
#include <cmath>

namespace orvella {
namespace {

// Fewer than three temperatures give no slope and no forecast.
constexpr std::size_t minimumTemperatureSamples = 3;
constexpr double maximumSlopeCelsiusPerSecond = 0.2;
constexpr double slopeWeight = 0.35;
// The slope may add at most 8 °C and take off at most 5 °C from the RC estimate.
constexpr double largestSlopeRise = 8;
constexpr double largestSlopeFall = -5;

// Least-squares slope in °C/s over the newest samples that carry a temperature; 0 with fewer than three
// points or no spread in time.
double observedSlope(std::span<const HostSample> history) {
    // Takes up to slopeWindow of the newest samples, oldest first. Samples without a temperature
    // are skipped but still use up the window.
    const std::size_t count = std::min(history.size(), ThermalForecaster::slopeWindow);
    std::array<double, ThermalForecaster::slopeWindow> xs{};
    std::array<double, ThermalForecaster::slopeWindow> ys{};
    std::size_t points = 0;
    for (const HostSample& sample : history.last(count)) {
        if (const auto temperature = representativeTemperature(sample)) {
            // Nanosecond timestamps become seconds. They are shifted to the first point below, so
            // large absolute times do not swamp the squared deviations.
            xs[points] = static_cast<double>(sample.timestamp.rawValue()) / 1e9;
            ys[points] = *temperature;
            ++points;
        }
    }
    if (points < minimumTemperatureSamples) {
        return 0.0;
    }
    const double origin = xs[0];
    double xSum = 0;
    double ySum = 0;
    for (std::size_t i = 0; i < points; ++i) {
        xs[i] = xs[i] - origin;
        xSum += xs[i];
        ySum += ys[i];
    }
    const double n = static_cast<double>(points);
    const double xMean = xSum / n;
    const double yMean = ySum / n;
    double covariation = 0;
    double variation = 0;
    for (std::size_t i = 0; i < points; ++i) {
        covariation += (xs[i] - xMean) * (ys[i] - yMean);
        variation += (xs[i] - xMean) * (xs[i] - xMean);
    }
    // Zero variation means every point shares one time, so no slope is defined.
    if (!(variation > 0)) {
        return 0.0;
    }
    // Example: 70, 70.5 and 71 °C at 0, 5 and 10 s give 0.1 °C/s. Anything steeper than 0.2 °C/s
    // is clamped.
    const double slope = covariation / variation;
    return std::isfinite(slope) ? clamped(slope, -maximumSlopeCelsiusPerSecond, maximumSlopeCelsiusPerSecond)
                                : 0.0;
}

// At least three samples with a temperature, counted from the newest so a long history stops early.
bool hasEnoughTemperatures(std::span<const HostSample> history) {
    std::size_t found = 0;
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        if (representativeTemperature(*it) && ++found >= minimumTemperatureSamples) {
            return true;
        }
    }
    return false;
}

} // namespace

// An ambient baseline outside −20...80 °C is clamped, and a time constant below 30 s raised to 30
// s. A rise outside 0...150 °C is clamped. Non-finite values take 35 °C, 180 s and 55 °C.
ThermalForecaster::Configuration::Configuration(double ambientBaselineCelsius, double timeConstantSeconds,
                                                double fullLoadRiseCelsius)
    : ambientBaselineCelsius(
          std::isfinite(ambientBaselineCelsius) ? clamped(ambientBaselineCelsius, -20.0, 80.0) : 35.0),
      timeConstantSeconds(std::isfinite(timeConstantSeconds) ? std::max(timeConstantSeconds, 30.0) : 180.0),
      fullLoadRiseCelsius(std::isfinite(fullLoadRiseCelsius) ? clamped(fullLoadRiseCelsius, 0.0, 150.0)
                                                             : 55.0) {}

std::vector<ThermalForecast> ThermalForecaster::forecast(std::span<const HostSample> history,
                                                         std::span<const std::int64_t> horizons) const {
    std::vector<ThermalForecast> forecasts;
    forecasts.reserve(horizons.size());
    // The current temperature comes from the newest sample alone. If that sample has none, every
    // horizon is unavailable even with a long history behind it.
    const std::optional<double> current =
        history.empty() ? std::nullopt : representativeTemperature(history.back());
    if (!current || !hasEnoughTemperatures(history)) {
        for (const std::int64_t horizon : horizons) {
            forecasts.push_back(ThermalForecast{
                .purpose = ForecastPurpose::displayOutcome,
                .horizonSeconds = horizon,
                .medianCelsius = std::nullopt,
                .upperCelsius = std::nullopt,
                .quality = MeasurementQuality::unavailable,
                .assumption = "Insufficient temperature history",
            });
        }
        return forecasts;
    }

    const auto& usage = history.back().cpuUsage.value();
    // Load is the newest sample's CPU usage held within 0...1. A missing, non-finite or
    // non-positive value counts as idle.
    const double load = usage && std::isfinite(*usage) && *usage > 0 ? std::min(*usage, 1.0) : 0.0;
    // Example: with the default 35 °C baseline and 55 °C rise, a load of 0.5 settles at 62.5 °C.
    const double equilibrium =
        configuration_.ambientBaselineCelsius + configuration_.fullLoadRiseCelsius * load;
    const double slope = observedSlope(history);
    const double t0 = *current;

    for (const std::int64_t horizon : horizons) {
        // Horizons outside 0...maximumHorizonSeconds are clamped, and the clamped value is what
        // the forecast reports.
        const std::int64_t seconds = std::clamp<std::int64_t>(horizon, 0, maximumHorizonSeconds);
        const auto t = static_cast<double>(seconds);
        // The temperature relaxes exponentially from t0 toward equilibrium. From 80 °C toward 62.5
        // °C with τ 180 s, 180 s ahead gives 62.5 + 17.5·e^(−1) ≈ 68.9 °C.
        const double base =
            equilibrium + (t0 - equilibrium) * std::exp(-t / configuration_.timeConstantSeconds);
        // Example: a slope of 0.1 °C/s over 180 s adds 0.1·180·0.35 = 6.3 °C, under the 8 °C cap.
        const double slopeTerm = slope * t * slopeWeight;
        double median = base + slopeTerm;
        if (slopeTerm > largestSlopeRise) {
            median = base + largestSlopeRise;
        } else if (slopeTerm <= largestSlopeFall) {
            median = base + largestSlopeFall;
        }
        // The median is kept within the credible sensor range.
        median = clamped(median, lowestCredibleCelsius, highestCredibleCelsius);
        // The upper band widens with the horizon. At 180 s it sits 1.5 + 6.3 = 7.8 °C above the
        // median. It is capped at 130 °C but never falls below the median.
        const double upper = std::max(median, std::min(highestCredibleCelsius, median + 1.5 + 0.035 * t));
        forecasts.push_back(ThermalForecast{
            .purpose = ForecastPurpose::displayOutcome,
            .horizonSeconds = seconds,
            .medianCelsius = median,
            .upperCelsius = upper,
            .quality = MeasurementQuality::estimated,
            .assumption = "Shadow RC model; current load held constant",
        });
    }
    return forecasts;
}

} // namespace orvella
