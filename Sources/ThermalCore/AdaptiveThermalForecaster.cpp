// The ARX features, the RLS update and the roll-out of the adaptive forecaster. The arithmetic follows one
// fixed order (sums from the first index up, the old covariance on both sides of the update, the clamps
// in their order) so that a learned model is the same number for number wherever it is computed.
#include <RuntimePrimitives/Clamping.hpp>
#include <ThermalCore/AdaptiveThermalForecaster.hpp>
#include <ThermalCore/BoundedInteger.hpp>
#include <ThermalCore/RepresentativeTemperature.hpp>
#include <algorithm>
#include <cmath>

namespace orvella {
namespace {

using Feature = AdaptiveThermalForecaster::Feature;
using Snapshot = AdaptiveThermalModelSnapshot;
constexpr std::size_t dimension = Snapshot::coefficientCount;

// The normalised temperature is (T − 60) / 40, so 40 turns normalised errors back into °C.
constexpr double normalizationCenterCelsius = 60;
constexpr double normalizationScaleCelsius = 40;
constexpr double lowestNormalizedTemperature = -2;
constexpr double highestNormalizedTemperature = 1.75;
constexpr double smallestDenominator = 1e-6;
// The smoothed sample interval keeps 0.95 of itself and takes 0.05 of each new gap.
constexpr double intervalMemory = 0.95;
constexpr double intervalUptake = 0.05;
constexpr double smallestBandCelsius = 1.5;
constexpr double bandGrowthPerSecond = 0.02;
constexpr double largestBandCelsius = 20;

double dot(const std::array<double, dimension>& a, const std::array<double, dimension>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < dimension; ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

double trace(const Snapshot::Covariance& p) {
    double sum = 0;
    for (std::size_t i = 0; i < dimension; ++i) {
        sum += p[i * dimension + i];
    }
    return sum;
}

// With forgetting, the covariance of directions the inputs do not move grows by 1/λ every update: under a
// steady load it would reach the entry limit in about an hour, where clamping single entries breaks its
// definiteness, and the first update after a change of input would take a huge gain. It never holds
// more uncertainty than a fresh model: past the initial trace it is scaled down as a whole, which keeps
// it positive definite.
void bound(Snapshot::Covariance& p) {
    const double limit = Snapshot::initialCovarianceDiagonal * static_cast<double>(dimension);
    const double total = trace(p);
    if (std::isfinite(total) && total > limit) {
        const double scale = limit / total;
        for (double& entry : p) {
            entry *= scale;
        }
    }
}

// The mean position of the fans between their minimum and maximum speeds; 0 without a usable fan.
double fanEffect(const HostSample& host) {
    double sum = 0;
    std::size_t count = 0;
    for (const FanReading& fan : host.fans) {
        const auto& actual = fan.actualRPM.value();
        const auto& minimum = fan.minimumRPM.value();
        const auto& maximum = fan.maximumRPM.value();
        if (!actual || !minimum || !maximum || !std::isfinite(*actual) || !std::isfinite(*minimum) ||
            !std::isfinite(*maximum) || !(*minimum < *maximum)) {
            continue;
        }
        sum += unitOrZero((*actual - *minimum) / (*maximum - *minimum));
        ++count;
    }
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

std::optional<Feature> feature(const HostSample& host, double workloadImpact) {
    const std::optional<double> temperature = representativeTemperature(host);
    if (!temperature) {
        return std::nullopt;
    }
    const auto& usage = host.cpuUsage.value();
    return Feature{
        clamped((*temperature - normalizationCenterCelsius) / normalizationScaleCelsius,
                lowestNormalizedTemperature, highestNormalizedTemperature),
        usage ? unitOrZero(*usage) : 0.0,
        unitOrZero(workloadImpact),
        fanEffect(host),
        1.0,
    };
}

} // namespace

std::string_view rawValue(AdaptiveThermalCalibrationState state) {
    return rawValueIn(adaptiveThermalCalibrationStateCases, state);
}

AdaptiveThermalForecaster::Configuration::Configuration(double forgettingFactor,
                                                        std::int64_t minimumForecastObservations,
                                                        std::int64_t minimumQualificationObservations,
                                                        double qualificationMAECelsius)
    : forgettingFactor(std::isfinite(forgettingFactor) ? clamped(forgettingFactor, 0.9, 1.0) : 0.995),
      minimumForecastObservations(std::max<std::int64_t>(minimumForecastObservations, 1)),
      minimumQualificationObservations(
          std::max(minimumQualificationObservations, this->minimumForecastObservations)),
      qualificationMAECelsius(
          std::isfinite(qualificationMAECelsius) ? clamped(qualificationMAECelsius, 0.1, 20.0) : 3.0) {}

AdaptiveThermalForecaster::AdaptiveThermalForecaster(Configuration configuration,
                                                     std::optional<AdaptiveThermalModelSnapshot> snapshot)
    : configuration_(configuration), model_(snapshot ? *snapshot : AdaptiveThermalModelSnapshot::fresh()) {}

void AdaptiveThermalForecaster::observe(const HostSample& host, double workloadImpact) {
    const std::optional<Feature> current = feature(host, workloadImpact);
    latestFeature_ = current;
    if (!current) {
        previousFeature_.reset();
        previousTimestamp_.reset();
        return;
    }
    if (previousFeature_ && previousTimestamp_ && host.timestamp > *previousTimestamp_) {
        const double elapsed = host.timestamp.durationSince(*previousTimestamp_).inSeconds();
        if (elapsed >= minimumUpdateGapSeconds && elapsed <= maximumUpdateGapSeconds) {
            update(*previousFeature_, (*current)[0], elapsed);
        }
    }
    previousFeature_ = current;
    previousTimestamp_ = host.timestamp;
}

void AdaptiveThermalForecaster::update(const Feature& regressor, double target, double elapsedSeconds) {
    const double lambda = configuration_.forgettingFactor;
    const Snapshot::Coefficients& theta = model_.coefficients();
    Snapshot::Covariance p = model_.covariance();
    bound(p);

    std::array<double, dimension> pPhi{};
    double denominator = 0;
    const auto project = [&] {
        for (std::size_t r = 0; r < dimension; ++r) {
            double sum = 0;
            for (std::size_t c = 0; c < dimension; ++c) {
                sum += p[r * dimension + c] * regressor[c];
            }
            pPhi[r] = sum;
        }
        denominator = lambda + dot(regressor, pPhi);
    };
    project();
    if (!std::isfinite(denominator) || !(denominator > smallestDenominator)) {
        // A covariance that gives no positive denominator has lost its definiteness (a model stored
        // before it was bounded): every later update would be skipped. The learner starts its
        // uncertainty afresh and keeps what it learned.
        p = Snapshot::initialCovariance();
        ++covarianceResets_;
        project();
    }

    std::array<double, dimension> gain{};
    for (std::size_t i = 0; i < dimension; ++i) {
        gain[i] = pPhi[i] / denominator;
    }
    const double error = target - dot(theta, regressor);
    if (!std::isfinite(error)) {
        return;
    }

    Snapshot::Coefficients nextTheta{};
    for (std::size_t i = 0; i < dimension; ++i) {
        nextTheta[i] = theta[i] + gain[i] * error;
    }
    // φ · column c of the old covariance, for every column.
    std::array<double, dimension> phiP{};
    for (std::size_t c = 0; c < dimension; ++c) {
        double sum = 0;
        for (std::size_t i = 0; i < dimension; ++i) {
            sum += regressor[i] * p[i * dimension + c];
        }
        phiP[c] = sum;
    }
    Snapshot::Covariance nextP{};
    for (std::size_t r = 0; r < dimension; ++r) {
        for (std::size_t c = 0; c < dimension; ++c) {
            nextP[r * dimension + c] = (p[r * dimension + c] - gain[r] * phiP[c]) / lambda;
        }
    }
    bound(nextP);

    const std::int64_t before = model_.observationCount();
    const std::int64_t after = std::min(before + 1, Snapshot::maximumObservationCount);
    // The new error weighs 1/(n + 1) also once the count stops at its cap, so the mean stays a mean.
    const double meanAbsoluteError = (std::fabs(error) * normalizationScaleCelsius +
                                      model_.meanAbsoluteErrorCelsius() * static_cast<double>(before)) /
                                     (static_cast<double>(before) + 1);
    const double interval = intervalMemory * model_.sampleIntervalSeconds() + intervalUptake * elapsedSeconds;
    model_ = AdaptiveThermalModelSnapshot(Snapshot::currentVersion, nextTheta, nextP, after,
                                          meanAbsoluteError, interval);
}

std::vector<ThermalForecast>
AdaptiveThermalForecaster::forecast(std::span<const std::int64_t> horizons) const {
    const bool available =
        model_.observationCount() >= configuration_.minimumForecastObservations && latestFeature_.has_value();
    std::vector<ThermalForecast> forecasts;
    forecasts.reserve(horizons.size());
    for (const std::int64_t horizon : horizons) {
        const std::int64_t seconds = std::clamp<std::int64_t>(horizon, 0, maximumHorizonSeconds);
        if (!available) {
            forecasts.push_back(ThermalForecast{
                .purpose = ForecastPurpose::noActionRisk,
                .horizonSeconds = seconds,
                .medianCelsius = std::nullopt,
                .upperCelsius = std::nullopt,
                .quality = MeasurementQuality::unavailable,
                .assumption = "Adaptive model is collecting shadow observations",
            });
            continue;
        }
        const auto t = static_cast<double>(seconds);
        const double stepLength =
            std::max(Snapshot::minimumSampleIntervalSeconds, model_.sampleIntervalSeconds());
        const std::int64_t steps = std::min(boundedInt(std::ceil(t / stepLength)), maximumRolloutSteps);
        // Load, workload, fan effect and bias are held; only the temperature rolls forward.
        Feature x = *latestFeature_;
        for (std::int64_t step = 0; step < steps; ++step) {
            x[0] = clamped(dot(model_.coefficients(), x), lowestNormalizedTemperature,
                           highestNormalizedTemperature);
        }
        const double median = clamped(x[0] * normalizationScaleCelsius + normalizationCenterCelsius,
                                      lowestCredibleCelsius, highestCredibleCelsius);
        const double band =
            std::min(largestBandCelsius, std::max(smallestBandCelsius, model_.meanAbsoluteErrorCelsius()) +
                                             bandGrowthPerSecond * t);
        const double upper = std::max(median, std::min(highestCredibleCelsius, median + band));
        forecasts.push_back(ThermalForecast{
            .purpose = ForecastPurpose::noActionRisk,
            .horizonSeconds = seconds,
            .medianCelsius = median,
            .upperCelsius = upper,
            .quality = MeasurementQuality::estimated,
            .assumption =
                "Shadow adaptive ARX/RLS; CPU, workload impact and observed fan effect held constant",
        });
    }
    return forecasts;
}

AdaptiveThermalForecasterStatus AdaptiveThermalForecaster::status() const {
    const bool qualified = model_.observationCount() >= configuration_.minimumQualificationObservations &&
                           model_.meanAbsoluteErrorCelsius() <= configuration_.qualificationMAECelsius;
    return AdaptiveThermalForecasterStatus{
        .observationCount = model_.observationCount(),
        .meanAbsoluteErrorCelsius = model_.meanAbsoluteErrorCelsius(),
        .calibrationState = qualified ? AdaptiveThermalCalibrationState::shadowQualified
                                      : AdaptiveThermalCalibrationState::learning,
    };
}

bool AdaptiveThermalForecaster::isModelSaveDue() const {
    return model_.observationCount() > 0 && model_.observationCount() % observationsPerSave == 0;
}

} // namespace orvella
