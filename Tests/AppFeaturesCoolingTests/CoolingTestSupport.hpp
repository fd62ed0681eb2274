// Control states, snapshots and custom profiles for the cooling screen's tests, built by name with the
// values that matter to a case and plain defaults for the rest.
#pragma once

#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <Platform/UUID/UUID.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvella::cooling_testing {

// A state of verified smart control unless a case says otherwise.
struct StateSpec {
    CoolingProfile requested = CoolingProfile::balanced;
    CoolingProfile effective = CoolingProfile::balanced;
    CoolingControlPhase phase = CoolingControlPhase::active;
    HelperProvisioningStatus helper = HelperProvisioningStatus::authenticated;
    std::optional<double> demand = std::nullopt;
    std::vector<std::string> reasonCodes = {};
    std::vector<CoolingControlBlocker> blockers = {};
    std::optional<CoolNowStatus> coolNow = std::nullopt;
    std::optional<CoolingControlFailureCode> failure = std::nullopt;
};

inline CoolingControlState makeState(StateSpec description) {
    return CoolingControlState{CoolingControlState::Fields{.preferenceRevision = 7,
                                                           .requestedProfile = description.requested,
                                                           .effectiveProfile = description.effective,
                                                           .phase = description.phase,
                                                           .helperStatus = description.helper,
                                                           .evaluatedDemand = description.demand,
                                                           .reasonCodes = std::move(description.reasonCodes),
                                                           .blockers = std::move(description.blockers),
                                                           .coolNow = description.coolNow,
                                                           .lastControlFailure = description.failure}};
}

inline CoolNowStatus coolNowRunning(std::uint16_t remainingSeconds = 299,
                                    CoolingProfile returnProfile = CoolingProfile::balanced) {
    return CoolNowStatus(CoolNowDuration::fiveMinutes, remainingSeconds, returnProfile);
}

inline UUID profileID(std::uint8_t number) {
    UUID::Bytes bytes{0xC0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x80};
    bytes[15] = number;
    return UUID(bytes);
}

inline CustomCoolingProfile customProfile(UUID id, const std::string& name, double lowerCelsius = 55,
                                          double upperCelsius = 92) {
    auto curve = CustomCurve::validating({{lowerCelsius, 0.0}, {upperCelsius, 1.0}});
    return CustomCoolingProfile::validating(id, CustomCoolingProfile::currentVersion, name,
                                            CustomCoolingAssistance::curveOnly, std::move(curve));
}

inline TemperatureReading reading(const std::string& id, std::optional<double> celsius) {
    return TemperatureReading{.id = id,
                              .label = "Sensor " + id,
                              .celsius =
                                  celsius ? Measurement<double>::good(*celsius, MeasurementSource::appleSMC)
                                          : Measurement<double>::unavailable(MeasurementSource::appleSMC)};
}

inline FanReading fan(std::int64_t id, std::optional<double> rpm) {
    return FanReading{.id = id,
                      .actualRPM =
                          rpm ? Measurement<double>::stored(rpm, MeasurementQuality::good,
                                                            MeasurementSource::appleSMC, std::nullopt)
                              : Measurement<double>::unavailable(MeasurementSource::appleSMC),
                      .minimumRPM = Measurement<double>::good(1000, MeasurementSource::appleSMC),
                      .maximumRPM = Measurement<double>::good(4900, MeasurementSource::appleSMC)};
}

inline ThermalForecast forecast(ForecastPurpose purpose, std::int64_t horizonSeconds,
                                std::optional<double> upperCelsius,
                                std::optional<double> medianCelsius = 70) {
    return ThermalForecast{.purpose = purpose,
                           .horizonSeconds = horizonSeconds,
                           .medianCelsius = medianCelsius,
                           .upperCelsius = upperCelsius,
                           .quality = MeasurementQuality::estimated,
                           .assumption = "current workload continues"};
}

struct SnapshotSpec {
    CoolingCapability capability = CoolingCapability::controllable("mac16-5.fan-pair");
    std::vector<TemperatureReading> temperatures = {};
    std::vector<FanReading> fans = {};
    std::vector<ThermalForecast> forecasts = {};
    std::vector<CustomCoolingProfile> customProfiles = {};
    std::optional<UUID> selectedCustomProfileID = std::nullopt;
};

inline DashboardSnapshot makeSnapshot(SnapshotSpec description) {
    CapabilitySnapshot capability;
    capability.hardware.modelIdentifier = "Mac16,5";
    capability.hardware.architecture = CPUArchitecture::arm64;
    capability.cooling = std::move(description.capability);
    capability.registryDigest = "0123456789abcdef";
    HostSample host{.timestamp = MonotonicInstant{1'000'000'000},
                    .wallTime = Date(787'000'000.0),
                    .cpuUsage = Measurement<double>::good(0.25, MeasurementSource::hostStatistics),
                    .memoryUsedBytes =
                        Measurement<std::uint64_t>::good(8'589'934'592, MeasurementSource::hostStatistics),
                    .memoryTotalBytes = 17'179'869'184,
                    .loadAverage1Minute = Measurement<double>::good(2.5, MeasurementSource::hostStatistics),
                    .thermalState = ProductThermalState::nominal,
                    .temperatures = std::move(description.temperatures),
                    .fans = std::move(description.fans)};
    return DashboardSnapshot{
        DashboardSnapshot::Fields{.revision = 3,
                                  .capability = std::move(capability),
                                  .host = std::move(host),
                                  .forecasts = std::move(description.forecasts),
                                  .customCoolingProfiles = std::move(description.customProfiles),
                                  .selectedCustomProfileID = description.selectedCustomProfileID,
                                  .generatedAt = MonotonicInstant{1'000'000'000}}};
}

inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace orvella::cooling_testing
