// Building the cooling screen's fixture records.
#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <utility>

namespace orvella::cooling_testing {

// Every state carries preference revision 7; the other fields come from the description, whose
// defaults give a balanced profile both requested and effective in the active phase with an
// authenticated helper, and whose vectors are moved out, so the description is spent.
CoolingControlState makeState(StateDescription description) {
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

// Always the five-minute Cool Now; the default of 299 seconds left is the case the presentation
// shows as "4m 59s remaining · then Balanced".
CoolNowStatus coolNowRunning(std::uint16_t remainingSeconds, CoolingProfile returnProfile) {
    return CoolNowStatus(CoolNowDuration::fiveMinutes, remainingSeconds, returnProfile);
}

// Only the last byte takes the number, so profileID(1) and profileID(2) differ in that byte alone
// and the same number always gives the same ID.
UUID profileID(std::uint8_t number) {
    UUID::Bytes bytes{0xC0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x80};
    bytes[15] = number;
    return UUID(bytes);
}

// A two-point curve from zero demand at the lower temperature to full demand at the upper, built
// through the same validating factories the editor's drafts use, as a curve-only profile of the
// current version; customProfile(id, "Quiet desk", 60, 95) ramps from 60°C to 95°C.
CustomCoolingProfile customProfile(UUID id, const std::string& name, double lowerCelsius,
                                   double upperCelsius) {
    auto curve = CustomCurve::validating({{lowerCelsius, 0.0}, {upperCelsius, 1.0}});
    return CustomCoolingProfile::validating(id, CustomCoolingProfile::currentVersion, name,
                                            CustomCoolingAssistance::curveOnly, std::move(curve));
}

// Labels the sensor "Sensor " plus its ID, so reading("gpu", 64.2) is labelled "Sensor gpu";
// without a value it holds an unavailable SMC measurement instead of a number.
TemperatureReading reading(const std::string& id, std::optional<double> celsius) {
    return TemperatureReading{.id = id,
                              .label = "Sensor " + id,
                              .celsius =
                                  celsius ? Measurement<double>::good(*celsius, MeasurementSource::appleSMC)
                                          : Measurement<double>::unavailable(MeasurementSource::appleSMC)};
}

// The measured speed is stored with good quality, or unavailable when absent; every fan gets the
// same 1000 to 4900 RPM range.
FanReading fan(std::int64_t id, std::optional<double> rpm) {
    return FanReading{.id = id,
                      .actualRPM =
                          rpm ? Measurement<double>::stored(rpm, MeasurementQuality::good,
                                                            MeasurementSource::appleSMC, std::nullopt)
                              : Measurement<double>::unavailable(MeasurementSource::appleSMC),
                      .minimumRPM = Measurement<double>::good(1000, MeasurementSource::appleSMC),
                      .maximumRPM = Measurement<double>::good(4900, MeasurementSource::appleSMC)};
}

// Forecasts are always marked estimated and assume the current workload continues; the median
// defaults to 70 in the header while the upper bound must be given.
ThermalForecast forecast(ForecastPurpose purpose, std::int64_t horizonSeconds,
                         std::optional<double> upperCelsius, std::optional<double> medianCelsius) {
    return ThermalForecast{.purpose = purpose,
                           .horizonSeconds = horizonSeconds,
                           .medianCelsius = medianCelsius,
                           .upperCelsius = upperCelsius,
                           .quality = MeasurementQuality::estimated,
                           .assumption = "current workload continues"};
}

// Everything but the description's parts is fixed: 25% CPU, 8 GiB used of 16 GiB, load 2.5,
// nominal thermal state, snapshot revision 3, and a host sample taken at the same monotonic
// instant as the snapshot's generation.
DashboardSnapshot makeSnapshot(SnapshotDescription description) {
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

// Capability stays the default controllable one and no custom profile is selected, so a test
// wanting a selection sets selectedCustomProfileID itself, for instance to profileID(1).
SnapshotDescription typicalMachine() {
    return SnapshotDescription{
        .temperatures = {reading("cpu-p", 71.6), reading("gpu", 64.2), reading("battery", 33.0)},
        .fans = {fan(0, 2480), fan(1, 2530)},
        .forecasts = {forecast(ForecastPurpose::displayOutcome, 60, 78.4, 73.0)},
        .customProfiles = {customProfile(profileID(1), "Quiet desk", 60, 95),
                           customProfile(profileID(2), "Render night", 50, 85)},
    };
}

} // namespace orvella::cooling_testing
