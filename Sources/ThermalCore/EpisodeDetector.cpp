// Classification of samples into episode phases and reason codes, and the recovery hold.
#include <RuntimePrimitives/Clamping.hpp>
#include <ThermalCore/EpisodeDetector.hpp>
#include <ThermalCore/RepresentativeTemperature.hpp>
#include <cmath>
#include <string>

namespace orvella {
namespace {

// Thresholds in °C, and in °C per second for the rise.
constexpr double criticalCelsius = 100;
constexpr double warningCelsius = 90;
constexpr double warmingCelsius = 75;
constexpr double rapidRiseCelsiusPerSecond = 0.12;

// An absent value never reaches a threshold.
bool atLeast(const std::optional<double>& value, double threshold) {
    return value && *value >= threshold;
}

// Ordered apart from the phase rules: the operating system's word comes first, then the sensors.
std::string reasonCode(ProductThermalState thermalState, std::optional<double> temperature,
                       std::optional<double> slope) {
    // Serious is tested before critical and both outrank the sensors; 105 °C with no OS alarm
    // gives high_observed_temperature although the phase is critical.
    if (thermalState == ProductThermalState::serious) {
        return "os_thermal_serious";
    }
    if (thermalState == ProductThermalState::critical) {
        return "os_thermal_critical";
    }
    if (atLeast(temperature, warningCelsius)) {
        return "high_observed_temperature";
    }
    if (atLeast(temperature, warmingCelsius)) {
        return "elevated_observed_temperature";
    }
    if (atLeast(slope, rapidRiseCelsiusPerSecond)) {
        return "rapid_temperature_rise";
    }
    if (thermalState == ProductThermalState::fair) {
        return "os_thermal_fair";
    }
    // Reached only during an episode: without one, a sample with no temperature and no OS warmth
    // is normal and update returns before asking for a reason.
    if (!temperature) {
        return "temperature_unavailable_during_episode";
    }
    return "thermal_recovery";
}

// An absent side is ignored, so the peak survives samples without a temperature.
std::optional<double> largerPresent(std::optional<double> a, std::optional<double> b) {
    if (a && b) {
        return *a >= *b ? *a : *b;
    }
    return a ? a : b;
}

} // namespace

// Non-finite takes the default; finite is clamped to 0...maximumRecoveryHoldSeconds.
EpisodeDetector::EpisodeDetector(double recoveryHoldSeconds, IDGenerator idGenerator)
    : recoveryHoldSeconds_(std::isfinite(recoveryHoldSeconds)
                               ? clamped(recoveryHoldSeconds, 0.0, maximumRecoveryHoldSeconds)
                               : defaultRecoveryHoldSeconds),
      idGenerator_(std::move(idGenerator)) {}

EpisodePhase EpisodeDetector::phase(ProductThermalState thermalState, std::optional<double> temperature,
                                    std::optional<double> slope) const {
    if (thermalState == ProductThermalState::critical || atLeast(temperature, criticalCelsius)) {
        return EpisodePhase::critical;
    }
    if (thermalState == ProductThermalState::serious || atLeast(temperature, warningCelsius)) {
        return EpisodePhase::warning;
    }
    if (thermalState == ProductThermalState::fair || atLeast(temperature, warmingCelsius) ||
        atLeast(slope, rapidRiseCelsiusPerSecond)) {
        return EpisodePhase::warming;
    }
    // Without a temperature and without an OS alarm, an episode keeps its last phase, so a warning
    // stays a warning until readings return.
    if (!temperature && episode_) {
        return episode_->phase;
    }
    // A temperature below every threshold turns an episode into recovering; with no episode it is
    // normal.
    return episode_ ? EpisodePhase::recovering : EpisodePhase::normal;
}

std::optional<ThermalEpisode> EpisodeDetector::update(const HostSample& host) {
    const MonotonicInstant now = host.timestamp;
    const std::optional<double> temperature = representativeTemperature(host);
    std::optional<double> slope;
    // The slope needs two readings with time between them, so the first reading gives none; the
    // stored reading outlives gaps, so 70 °C then 72 °C ten seconds later is 0.2 °C per second,
    // enough for warming.
    if (temperature) {
        if (previousTemperature_) {
            const double dt = now.durationSince(previousTemperature_->first).inSeconds();
            if (dt > 0) {
                slope = (*temperature - previousTemperature_->second) / dt;
            }
        }
        previousTemperature_ = std::pair{now, *temperature};
    }

    const EpisodePhase next = phase(host.thermalState, temperature, slope);
    switch (next) {
    case EpisodePhase::recovering:
        if (temperature) {
            if (!recoveryStartedAt_) {
                recoveryStartedAt_ = now;
            }
            // With a hold of 60 s, recovering from t = 0 ends the episode on the first reading at
            // or after t = 60; a hold of 0 ends it on the first recovering reading.
            if (now.durationSince(*recoveryStartedAt_).inSeconds() >= recoveryHoldSeconds_) {
                episode_.reset();
                recoveryStartedAt_.reset();
                return std::nullopt;
            }
        } else {
            // The hold needs temperatures to stand on: it starts again at the next one.
            recoveryStartedAt_.reset();
        }
        break;
    case EpisodePhase::normal:
        episode_.reset();
        recoveryStartedAt_.reset();
        return std::nullopt;
    case EpisodePhase::warming:
    case EpisodePhase::warning:
    case EpisodePhase::critical:
        // Any renewed warmth restarts the recovery hold from zero.
        recoveryStartedAt_.reset();
        break;
    }

    std::string reason = reasonCode(host.thermalState, temperature, slope);
    // An ongoing episode keeps its id and start, and its peak only grows.
    if (episode_) {
        episode_->phase = next;
        episode_->updatedAt = now;
        episode_->peakTemperatureCelsius = largerPresent(episode_->peakTemperatureCelsius, temperature);
        episode_->reasonCode = std::move(reason);
    } else {
        // Only warming, warning or critical can open an episode, since recovering requires one
        // already.
        episode_ = ThermalEpisode{
            .id = idGenerator_(),
            .phase = next,
            .startedAt = now,
            .updatedAt = now,
            .peakTemperatureCelsius = temperature,
            .reasonCode = std::move(reason),
        };
    }
    // Every call during an episode returns a copy of it, recovering samples included.
    return episode_;
}

} // namespace orvella
