// Learns on the machine how the hottest sensor follows CPU load, heavy workloads and the fans (a
// first-order ARX model fitted online by recursive least squares with forgetting), and forecasts the
// temperature that would follow if nothing changed. Its forecasts are shown, never acted upon.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <DomainModels/ThermalForecast.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <ThermalCore/AdaptiveThermalModelSnapshot.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvella {

enum class AdaptiveThermalCalibrationState { learning, shadowQualified };

inline constexpr EnumCaseTable<AdaptiveThermalCalibrationState, std::string_view, 2>
    adaptiveThermalCalibrationStateCases{{
        {AdaptiveThermalCalibrationState::learning, "learning"},
        {AdaptiveThermalCalibrationState::shadowQualified, "shadowQualified"},
    }};
static_assert(listsEveryCaseOnce(adaptiveThermalCalibrationStateCases));

std::string_view rawValue(AdaptiveThermalCalibrationState state);

struct AdaptiveThermalForecasterStatus {
    std::int64_t observationCount = 0;
    double meanAbsoluteErrorCelsius = 0;
    AdaptiveThermalCalibrationState calibrationState = AdaptiveThermalCalibrationState::learning;

    bool operator==(const AdaptiveThermalForecasterStatus& other) const = default;
};

class AdaptiveThermalForecaster {
public:
    struct Configuration {
        // λ of the update, 0.9...1.
        double forgettingFactor;
        // Updates needed before forecasts are given, at least 1.
        std::int64_t minimumForecastObservations;
        // Updates needed before the model may count as qualified, at least the forecast minimum.
        std::int64_t minimumQualificationObservations;
        // The largest mean absolute error of a qualified model, 0.1...20 °C.
        double qualificationMAECelsius;

        // A non-finite λ becomes 0.995 and a non-finite error limit 3 °C; the rest is brought within
        // the ranges above.
        Configuration(double forgettingFactor, std::int64_t minimumForecastObservations,
                      std::int64_t minimumQualificationObservations, double qualificationMAECelsius);

        // The agent's own: λ 0.995, forecasts after 30 updates, qualified after 1800 within 3 °C.
        static Configuration agentDefaults() { return {0.995, 30, 1800, 3.0}; }

        bool operator==(const Configuration& other) const = default;
    };

    // The feature vector: normalised temperature, CPU load, workload impact, fan effect, bias.
    using Feature = std::array<double, AdaptiveThermalModelSnapshot::coefficientCount>;

    static constexpr std::size_t fanCoefficientIndex = 3;
    static constexpr std::int64_t maximumHorizonSeconds = 3600;
    static constexpr std::int64_t maximumRolloutSteps = 7200;
    // Consecutive samples this far apart (inclusive) update the model.
    static constexpr double minimumUpdateGapSeconds = 0.5;
    static constexpr double maximumUpdateGapSeconds = 10;
    // The agent keeps the model after every this many updates.
    static constexpr std::int64_t observationsPerSave = 300;

    // Starts from the snapshot, or from a fresh model without one.
    AdaptiveThermalForecaster(Configuration configuration,
                              std::optional<AdaptiveThermalModelSnapshot> snapshot);

    // One sample. A sample without a credible temperature restarts the pairing; otherwise the model learns
    // from the previous sample's features and this sample's temperature when the two are 0.5...10 s apart.
    void observe(const HostSample& host, double workloadImpact);

    // One no-action-risk forecast per horizon, in the order given, each horizon brought within 0...3600 s;
    // unavailable until enough updates were applied or when the newest sample had no temperature.
    std::vector<ThermalForecast> forecast(std::span<const std::int64_t> horizons) const;

    const AdaptiveThermalModelSnapshot& snapshot() const { return model_; }
    AdaptiveThermalForecasterStatus status() const;
    // True after an observation that brought the update count to a positive multiple of 300.
    bool isModelSaveDue() const;
    // How often an update found a covariance that had lost its definiteness and started it afresh.
    std::int64_t covarianceResetCount() const { return covarianceResets_; }

    const Configuration& configuration() const { return configuration_; }
    const std::optional<Feature>& previousFeature() const { return previousFeature_; }
    const std::optional<MonotonicInstant>& previousTimestamp() const { return previousTimestamp_; }
    const std::optional<Feature>& latestFeature() const { return latestFeature_; }

    bool operator==(const AdaptiveThermalForecaster& other) const = default;

private:
    void update(const Feature& previousFeature, double target, double elapsedSeconds);

    Configuration configuration_;
    AdaptiveThermalModelSnapshot model_;
    std::optional<Feature> previousFeature_;
    std::optional<MonotonicInstant> previousTimestamp_;
    std::optional<Feature> latestFeature_;
    std::int64_t covarianceResets_ = 0;
};

} // namespace orvella
