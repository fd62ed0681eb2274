// A dashboard snapshot as the agent builds it on the certified two-fan machine: 33 temperature sensors
// and 2 fans per host sample, a history of the given length, and every other list filled.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvella::snapshot_samples {

// The 33 keys become the temperature readings of every host sample, one reading per key in this
// order, so the index of a key also feeds the temperature formula in hostSample.
inline constexpr std::array<const char*, 33> temperatureKeys{
    "TaLP", "TaRF", "TH0x", "TB0T", "TB1T", "TB2T", "TW0P", "Ts0P", "Te05", "Te0S", "Te09",
    "Te0H", "Tp01", "Tp05", "Tp09", "Tp0D", "Tp0V", "Tp0Y", "Tp0b", "Tp0e", "Tg0G", "Tg0H",
    "Tg1U", "Tg1k", "Tg0K", "Tg0L", "Tg0d", "Tg0e", "Tg0j", "Tg0k", "Tm0p", "Tm1p", "Tm2p"};

// Picks a zone label from the first two characters of the key, compared case-sensitively. "Te05"
// gives "CPU thermal zone Te05", and a key with no listed prefix, such as "TW0P", falls through to
// the system label.
inline std::string zoneLabel(const std::string& key) {
    // For a key shorter than two characters, substr returns the whole key, which then matches no
    // prefix and gets the system label.
    const std::string prefix = key.substr(0, 2);
    if (prefix == "TB") {
        return "Battery thermal zone " + key;
    }
    if (prefix == "Tm") {
        return "Memory thermal zone " + key;
    }
    if (prefix == "Tg") {
        return "GPU thermal zone " + key;
    }
    if (prefix == "Te" || prefix == "Tp") {
        return "CPU thermal zone " + key;
    }
    if (prefix == "Ta") {
        return "Airflow thermal zone " + key;
    }
    if (prefix == "Ts") {
        return "Enclosure thermal zone " + key;
    }
    if (prefix == "TH") {
        return "Storage thermal zone " + key;
    }
    return "System thermal zone " + key;
}

// Builds a repeatable UUID that stores the number big-endian in its last four bytes, so
// numberedID(10) ends in 00 00 00 0A and distinct numbers give distinct IDs. The nine listed
// leading bytes are fixed, and bytes 9 to 11 stay at zero.
inline UUID numberedID(std::uint32_t number) {
    UUID::Bytes bytes{0x5E, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x80};
    bytes[12] = static_cast<std::uint8_t>(number >> 24);
    bytes[13] = static_cast<std::uint8_t>(number >> 16);
    bytes[14] = static_cast<std::uint8_t>(number >> 8);
    bytes[15] = static_cast<std::uint8_t>(number);
    return UUID(bytes);
}

// Passes are 2,000,000,000 raw units apart on the monotonic clock, counted from a base of
// 86,400,000,000,000. Pass 5000 gives 86,400,000,000,000 + 10,000,000,000,000 =
// 96,400,000,000,000.
inline MonotonicInstant passInstant(std::uint64_t pass) {
    return MonotonicInstant{86'400'000'000'000 + pass * 2'000'000'000};
}
// The wall clock moves 2.0 per pass, in step with passInstant. Pass 5000 gives 787,010,000.0625.
// The fraction 0.0625 is 1/16, which is exact in binary, so it carries no rounding error.
inline Date passDate(std::uint64_t pass) {
    return Date(787'000'000.0 + 2.0 * static_cast<double>(pass) + 0.0625);
}

// Every value is a pure function of the pass number, so equal passes build equal samples. The
// equality and round-trip tests rely on this.
inline HostSample hostSample(std::uint64_t pass) {
    std::vector<TemperatureReading> temperatures;
    for (std::size_t i = 0; i < temperatureKeys.size(); ++i) {
        const std::string key = temperatureKeys[i];
        // Readings stay within 38.5 to 85.4. For pass 5000, index 0 gives 35000 % 470 = 220, so
        // 60.5, and index 1 gives 35013 % 470 = 233, so 61.8.
        const double celsius = 38.5 + static_cast<double>((pass * 7 + i * 13) % 470) / 10.0;
        temperatures.push_back(TemperatureReading{
            .id = key,
            .label = zoneLabel(key),
            .celsius =
                Measurement<double>(celsius, MeasurementQuality::estimated, MeasurementSource::appleSMC,
                                    "Undocumented SMC signal; display and analytics only")});
    }
    // There are two fans, with ids 0 and 1. The actual speed is 1180 + pass % 900, so 1680 at pass
    // 5000 and never above 2079, inside the fixed 1000 to 4900 range.
    std::vector<FanReading> fans;
    for (std::int64_t fan = 0; fan < 2; ++fan) {
        fans.push_back(
            FanReading{.id = fan,
                       .actualRPM = Measurement<double>::good(1180.0 + static_cast<double>(pass % 900),
                                                              MeasurementSource::appleSMC),
                       .minimumRPM = Measurement<double>::good(1000, MeasurementSource::appleSMC),
                       .maximumRPM = Measurement<double>::good(4900, MeasurementSource::appleSMC)});
    }
    // At pass 5000, CPU usage is 0.05 + 50/100 = 0.55. Memory used is 21,474,836,480 + 20,480,000
    // = 21,495,316,480 bytes of the fixed total, and the load average is 3.5 + 0/8 = 3.5.
    return HostSample{.timestamp = passInstant(pass),
                      .wallTime = passDate(pass),
                      .cpuUsage = Measurement<double>::good(0.05 + static_cast<double>(pass % 90) / 100.0,
                                                            MeasurementSource::hostStatistics),
                      .memoryUsedBytes = Measurement<std::uint64_t>::good(21'474'836'480 + pass * 4096,
                                                                          MeasurementSource::hostStatistics),
                      .memoryTotalBytes = 38'654'705'664,
                      .loadAverage1Minute = Measurement<double>::good(
                          3.5 + static_cast<double>(pass % 40) / 8.0, MeasurementSource::hostStatistics),
                      .thermalState = ProductThermalState::fair,
                      .temperatures = std::move(temperatures),
                      .fans = std::move(fans)};
}

// One fixed control state with every optional part set, including a blocker, a cool-now status and
// a last failure. Its evaluated demand of 0.4375 and its reason codes reappear in the
// HistoricalTelemetrySample test.
inline CoolingControlState controlState() {
    return CoolingControlState{CoolingControlState::Fields{
        .preferenceRevision = 41,
        .requestedProfile = CoolingProfile::balanced,
        .effectiveProfile = CoolingProfile::balanced,
        .phase = CoolingControlPhase::active,
        .helperStatus = HelperProvisioningStatus::authenticated,
        .evaluatedDemand = 0.4375,
        .reasonCodes = {"temperature_profile", "comfort_engagement"},
        .blockers = {CoolingControlBlocker(CoolingControlBlockerCode::maintenanceInProgress,
                                           "Helper update pending")},
        .coolNow = CoolNowStatus(CoolNowDuration::tenMinutes, 312, CoolingProfile::balanced),
        .lastControlFailure = CoolingControlFailureCode::ioFailure,
    }};
}

// Demand cycles as pass % 100 / 100, and each pass divisible by 10 is marked appleOwned. So pass
// 5000 gives demand 0.0 with phase appleOwned, unlike the active control state at 0.4375.
inline CoolingHistorySample coolingSample(std::uint64_t pass) {
    return CoolingHistorySample{CoolingHistorySample::Fields{
        .timestamp = passInstant(pass),
        .wallTime = passDate(pass),
        .normalizedDemand = static_cast<double>(pass % 100) / 100.0,
        .phase = pass % 10 == 0 ? CoolingControlPhase::appleOwned : CoolingControlPhase::active,
        .requestedProfile = CoolingProfile::balanced,
        .effectiveProfile = CoolingProfile::balanced,
        .reasonCodes = {"temperature_profile", "comfort_engagement"},
    }};
}

inline std::vector<ProcessImpact> processImpacts(std::size_t count) {
    std::vector<ProcessImpact> impacts;
    for (std::size_t i = 0; i < count; ++i) {
        // Every fourth process (index 0, 4, 8, …) gets pid -1, and the others get 400 + 37 ×
        // index, so index 1 gives 437. Only even indices carry a bundle identifier. Start times
        // step by one second per index and memory by 1,048,576 bytes.
        const auto n = static_cast<std::int32_t>(i);
        // Scores fall with the index. At index 31, the last of the 32 impacts in the largest test,
        // currentScore is 0.18, sustainedScore is 0.29 and cpuFraction is 0.04, all still
        // positive.
        impacts.push_back(ProcessImpact{
            .identity = ProcessIdentity(
                {.pid = i % 4 == 0 ? -1 : 400 + n * 37,
                 .startTimeSeconds = 1'765'000'000 + i,
                 .startTimeMicroseconds = static_cast<std::uint32_t>(i * 1000),
                 .executableName = "worker-process-" + std::to_string(i),
                 .bundleIdentifier = i % 2 == 0
                                         ? std::optional<std::string>("tech.example.app" + std::to_string(i))
                                         : std::nullopt}),
            .currentScore = 0.8 - 0.02 * static_cast<double>(i),
            .sustainedScore = 0.6 - 0.01 * static_cast<double>(i),
            .thermalAssociation = 0.55,
            .recurrenceScore = 0.25,
            .confidence = 0.7,
            .cpuFraction = 0.35 - 0.01 * static_cast<double>(i),
            .memoryBytes = 734'003'200 + i * 1'048'576,
            .evidence = {"sustained_cpu", "temperature_correlation", "recurring_heavy_workload"}});
    }
    return impacts;
}

// `historyLength` host samples and as many cooling samples, oldest first, ending with the current pass.
inline DashboardSnapshot fullSnapshot(std::size_t historyLength, std::size_t impactCount) {
    // The newest pass. It also becomes the snapshot revision and anchors every relative timestamp
    // below.
    const std::uint64_t current = 5000;
    std::vector<HostSample> history;
    std::vector<CoolingHistorySample> coolingHistory;
    for (std::size_t i = 0; i < historyLength; ++i) {
        // Passes run from current + 1 − historyLength up to current, so historyLength 4 gives
        // 4997, 4998, 4999 and 5000. With historyLength at most 5001, every pass lies between 0
        // and 5000. Host and cooling histories share each pass, so their timestamps pair up.
        const std::uint64_t pass = current + 1 - historyLength + i;
        history.push_back(hostSample(pass));
        coolingHistory.push_back(coolingSample(pass));
    }
    // Each purpose in allForecastPurposes gets three forecasts, at horizons 30, 60 and 90. Their
    // medians are 83, 86 and 89, and their upper bounds are 87, 90 and 93.
    std::vector<ThermalForecast> forecasts;
    for (const auto purpose : allForecastPurposes) {
        for (const std::int64_t horizon : {30, 60, 90}) {
            forecasts.push_back(ThermalForecast{.purpose = purpose,
                                                .horizonSeconds = horizon,
                                                .medianCelsius = 80.0 + static_cast<double>(horizon) / 10.0,
                                                .upperCelsius = 84.0 + static_cast<double>(horizon) / 10.0,
                                                .quality = MeasurementQuality::estimated,
                                                .assumption = "current_load_continues"});
        }
    }
    // One mature, active match and one learning candidate observed 30 passes earlier. The
    // nested-record test edits index 1, the candidate.
    std::vector<WorkloadSignatureMatch> matches;
    matches.emplace_back(WorkloadSignatureMatch::Fields{
        .role = WorkloadRole::xcodeBuild,
        .displayName = "Build of a large project",
        .confidence = 0.82,
        .occurrenceCount = 37,
        .maturity = SignatureMaturity::mature,
        .matchedExecutables = {"swift-frontend", "clang", "ld"},
        .reasonCodes = {"confirmed_workload_signature"},
        .observedAt = passInstant(current),
        .activityState = WorkloadActivityState::active,
    });
    matches.emplace_back(WorkloadSignatureMatch::Fields{
        .role = WorkloadRole::localAI,
        .displayName = "Local model inference",
        .confidence = 0.4,
        .occurrenceCount = 3,
        .maturity = SignatureMaturity::learning,
        .matchedExecutables = {"ollama"},
        .reasonCodes = {"candidate_signature"},
        .observedAt = passInstant(current - 30),
        .activityState = WorkloadActivityState::candidate,
    });
    // Five previews whose demand rises by 0.15 for each preview already added: 0.1, 0.25, 0.4,
    // 0.55 and 0.7. The final flag is false only for balanced.
    std::vector<CoolingProfilePreview> previews;
    for (const auto profile : {CoolingProfile::appleSystem, CoolingProfile::systemMaximum,
                               CoolingProfile::calm, CoolingProfile::balanced, CoolingProfile::aggressive}) {
        previews.emplace_back(profile, 0.1 + 0.15 * static_cast<double>(previews.size()),
                              std::vector<std::string>{"temperature_profile"},
                              profile != CoolingProfile::balanced);
    }
    // Index 1 is the profile seeded from aggressive with numberedID(2). selectedCustomProfileID
    // below points to it, and the nested-record test reverses its curve.
    std::vector<CustomCoolingProfile> customProfiles{
        CustomCoolingProfile::starter(numberedID(1), "Quiet desk"),
        CustomCoolingProfile::seeded(CoolingProfile::aggressive, numberedID(2), "Render nights",
                                     CustomCoolingAssistance::curveOnly)};
    // The warning event shares numberedID(10) with the episode below and is created 5 passes after
    // that episode starts. The resolved event refers to an earlier episode, numberedID(9).
    std::vector<ThermalNotificationEvent> events{
        ThermalNotificationEvent({.id = "thermal-episode-warning-1",
                                  .episodeID = numberedID(10),
                                  .kind = ThermalNotificationKind::warning,
                                  .reasonCode = "sustained_high_temperature",
                                  .createdAt = passInstant(current - 40)}),
        ThermalNotificationEvent({.id = "thermal-episode-resolved-0",
                                  .episodeID = numberedID(9),
                                  .kind = ThermalNotificationKind::resolved,
                                  .reasonCode = "temperature_recovered",
                                  .createdAt = passInstant(current - 400)})};
    const CapabilitySnapshot capability{
        HardwareIdentity{.modelIdentifier = "Mac16,5",
                         .architecture = CPUArchitecture::arm64,
                         .processorName = std::string("Apple M4 Max"),
                         .physicalMemoryBytes = 38'654'705'664},
        OperatingSystemIdentity{.version = "15.2", .build = "24C101", .isPreview = false},
        CoolingCapability::controllable("mac16-5-release"),
        passInstant(current),
        "b7c1f0e2a9d34c5e8f61a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f7",
        true};
    // Every optional and list field is filled, so the encoded tree holds all 15 keys. generatedAt
    // sits 1,250,000 raw units after the current host sample's timestamp.
    return DashboardSnapshot{DashboardSnapshot::Fields{
        .revision = current,
        .capability = capability,
        .host = hostSample(current),
        .processImpacts = processImpacts(impactCount),
        .episode = ThermalEpisode{.id = numberedID(10),
                                  .phase = EpisodePhase::warning,
                                  .startedAt = passInstant(current - 45),
                                  .updatedAt = passInstant(current),
                                  .peakTemperatureCelsius = 94.25,
                                  .reasonCode = "sustained_high_temperature"},
        .forecasts = std::move(forecasts),
        .signatureMatches = std::move(matches),
        .coolingPreviews = std::move(previews),
        .customCoolingProfiles = std::move(customProfiles),
        .selectedCustomProfileID = numberedID(2),
        .notificationEvents = std::move(events),
        .controlState = controlState(),
        .history = std::move(history),
        .coolingHistory = std::move(coolingHistory),
        .generatedAt = MonotonicInstant{passInstant(current).rawValue() + 1'250'000},
    }};
}

} // namespace orvella::snapshot_samples
