// Snapshots, impacts and workload matches for the overview's tests, built by name with the values that
// matter to a case and plain defaults for the rest.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::overview_testing {

inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

// Readings keep what they are given, NaN included, as a decoded sample does.
inline TemperatureReading reading(const std::string& id, std::optional<double> celsius) {
    return TemperatureReading{.id = id,
                              .label = "Sensor " + id,
                              .celsius =
                                  Measurement<double>::stored(celsius, MeasurementQuality::good,
                                                              MeasurementSource::appleSMC, std::nullopt)};
}

inline FanReading fan(std::int64_t id, std::optional<double> rpm) {
    return FanReading{.id = id,
                      .actualRPM = Measurement<double>::stored(rpm, MeasurementQuality::good,
                                                               MeasurementSource::appleSMC, std::nullopt),
                      .minimumRPM = Measurement<double>::good(1000, MeasurementSource::appleSMC),
                      .maximumRPM = Measurement<double>::good(4900, MeasurementSource::appleSMC)};
}

inline ThermalForecast forecast(std::int64_t horizonSeconds, std::optional<double> medianCelsius,
                                ForecastPurpose purpose = ForecastPurpose::displayOutcome) {
    return ThermalForecast{.purpose = purpose,
                           .horizonSeconds = horizonSeconds,
                           .medianCelsius = medianCelsius,
                           .upperCelsius =
                               medianCelsius ? std::optional<double>(*medianCelsius + 3) : std::nullopt,
                           .quality = MeasurementQuality::estimated,
                           .assumption = "current workload continues"};
}

struct ImpactSpec {
    std::string name = "cc1plus";
    double current = 0.5;
    std::vector<std::string> evidence = {};
    double sustained = 0.4;
    double thermal = 0.3;
    double recurrence = 0.2;
    double confidence = 0.9;
    std::int32_t pid = 100;
};

inline ProcessImpact impact(ImpactSpec description) {
    return ProcessImpact{
        .identity = ProcessIdentity{ProcessIdentity::Fields{
            .pid = description.pid, .startTimeSeconds = 1'700'000'000, .executableName = description.name}},
        .currentScore = description.current,
        .sustainedScore = description.sustained,
        .thermalAssociation = description.thermal,
        .recurrenceScore = description.recurrence,
        .confidence = description.confidence,
        .evidence = std::move(description.evidence)};
}

struct MatchSpec {
    WorkloadActivityState state = WorkloadActivityState::active;
    double confidence = 0.8;
    std::string name = "Project build";
    std::vector<std::string> executables = {};
    std::uint64_t observedAt = 1'000'000'000;
    std::int64_t occurrences = 12;
    SignatureMaturity maturity = SignatureMaturity::recurring;
};

inline WorkloadSignatureMatch match(MatchSpec description) {
    return WorkloadSignatureMatch{
        WorkloadSignatureMatch::Fields{.role = WorkloadRole::xcodeBuild,
                                       .displayName = std::move(description.name),
                                       .confidence = description.confidence,
                                       .occurrenceCount = description.occurrences,
                                       .maturity = description.maturity,
                                       .matchedExecutables = std::move(description.executables),
                                       .observedAt = MonotonicInstant{description.observedAt},
                                       .activityState = description.state}};
}

struct SnapshotSpec {
    ProductThermalState thermalState = ProductThermalState::nominal;
    std::vector<TemperatureReading> temperatures = {};
    std::vector<FanReading> fans = {};
    std::optional<double> cpuUsage = 0.25;
    std::optional<std::uint64_t> memoryUsed = 8'589'934'592;
    std::uint64_t memoryTotal = 17'179'869'184;
    std::vector<ThermalForecast> forecasts = {};
    std::vector<ProcessImpact> impacts = {};
    std::vector<WorkloadSignatureMatch> matches = {};
    std::uint64_t revision = 3;
    std::string registryDigest = "0123456789abcdef";
    std::uint64_t generatedAt = 1'000'000'000;
};

inline DashboardSnapshot snapshot(SnapshotSpec description) {
    CapabilitySnapshot capability;
    capability.hardware.modelIdentifier = "Mac16,5";
    capability.hardware.architecture = CPUArchitecture::arm64;
    capability.operatingSystem.build = "24A335";
    capability.cooling = CoolingCapability::controllable("mac16-5.fan-pair");
    capability.registryDigest = std::move(description.registryDigest);
    HostSample host{.timestamp = MonotonicInstant{description.generatedAt},
                    .wallTime = Date(787'000'000.0),
                    .cpuUsage = Measurement<double>::stored(description.cpuUsage, MeasurementQuality::good,
                                                            MeasurementSource::hostStatistics, std::nullopt),
                    .memoryUsedBytes =
                        Measurement<std::uint64_t>::stored(description.memoryUsed, MeasurementQuality::good,
                                                           MeasurementSource::hostStatistics, std::nullopt),
                    .memoryTotalBytes = description.memoryTotal,
                    .loadAverage1Minute = Measurement<double>::good(2.5, MeasurementSource::hostStatistics),
                    .thermalState = description.thermalState,
                    .temperatures = std::move(description.temperatures),
                    .fans = std::move(description.fans)};
    return DashboardSnapshot{
        DashboardSnapshot::Fields{.revision = description.revision,
                                  .capability = std::move(capability),
                                  .host = std::move(host),
                                  .processImpacts = std::move(description.impacts),
                                  .forecasts = std::move(description.forecasts),
                                  .signatureMatches = std::move(description.matches),
                                  .generatedAt = MonotonicInstant{description.generatedAt}}};
}

} // namespace orvella::overview_testing
