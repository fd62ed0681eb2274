// Overview and impact snapshots for tests, screenshots and benchmarks.
#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <array>
#include <cmath>
#include <utility>

namespace orvella::test {
namespace {

// Monotonic instants in these fixtures are whole nanoseconds.
constexpr std::uint64_t nanosecondsPerSecond = 1'000'000'000;

// Truncates `end` to whole seconds before scaling, so 1'700'000'000.75 gives
// 1'700'000'000'000'000'000 nanoseconds.
std::uint64_t instantAt(double end) {
    return static_cast<std::uint64_t>(end) * nanosecondsPerSecond;
}

// Zero samples returns an empty history without building anything; otherwise only the history of
// busyHistorySnapshot for that count, 60 and `end` is kept.
std::vector<HostSample> minuteHistory(std::size_t samples, double end) {
    if (samples == 0) {
        return {};
    }
    return busyHistorySnapshot(samples, 60, end).history();
}

} // namespace

// The label is "Sensor " plus the id, so reading("Tp01", 58.4) is labelled "Sensor Tp01"; every
// reading has good quality from the SMC source, so sensors differ only by id and value.
TemperatureReading reading(const std::string& id, std::optional<double> celsius) {
    return TemperatureReading{.id = id,
                              .label = "Sensor " + id,
                              .celsius =
                                  Measurement<double>::stored(celsius, MeasurementQuality::good,
                                                              MeasurementSource::appleSMC, std::nullopt)};
}

// Minimum and maximum are fixed at 1000 and 4900 for every fan; a nullopt rpm gives a fan that
// fanDetail counts but fanMean skips.
FanReading fan(std::int64_t id, std::optional<double> rpm) {
    return FanReading{.id = id,
                      .actualRPM = Measurement<double>::stored(rpm, MeasurementQuality::good,
                                                               MeasurementSource::appleSMC, std::nullopt),
                      .minimumRPM = Measurement<double>::good(1000, MeasurementSource::appleSMC),
                      .maximumRPM = Measurement<double>::good(4900, MeasurementSource::appleSMC)};
}

// The upper bound is the median plus 3 and is absent when the median is: forecast(60, 64.4) has an
// upper of 67.4. Quality is always estimated.
ThermalForecast forecast(std::int64_t horizonSeconds, std::optional<double> medianCelsius,
                         ForecastPurpose purpose) {
    return ThermalForecast{.purpose = purpose,
                           .horizonSeconds = horizonSeconds,
                           .medianCelsius = medianCelsius,
                           .upperCelsius =
                               medianCelsius ? std::optional<double>(*medianCelsius + 3) : std::nullopt,
                           .quality = MeasurementQuality::estimated,
                           .assumption = "current workload continues"};
}

// Every identity shares one start time, so two impacts differ in identity only by pid and name.
ProcessImpact impact(ImpactSpec description) {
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

// observedAt is a raw nanosecond value wrapped as a MonotonicInstant, in the same unit as the
// snapshot's generatedAt.
WorkloadSignatureMatch match(MatchSpec description) {
    return WorkloadSignatureMatch{
        WorkloadSignatureMatch::Fields{.role = description.role,
                                       .displayName = std::move(description.name),
                                       .confidence = description.confidence,
                                       .occurrenceCount = description.occurrences,
                                       .maturity = description.maturity,
                                       .matchedExecutables = std::move(description.executables),
                                       .observedAt = MonotonicInstant{description.observedAt},
                                       .activityState = description.state}};
}

// Every scene shares one hardware and OS identity and controllable cooling; the host sample's
// timestamp and the snapshot's generatedAt come from the same value, and the one-minute load
// average is fixed at 2.5.
DashboardSnapshot snapshot(SnapshotSpec description) {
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
    // With history, the host's wall time becomes the last sample's, so the current reading and the
    // end of the history agree; without it the fixed Date stays.
    if (!description.history.empty()) {
        host.wallTime = description.history.back().wallTime;
    }
    // Capability and host are moved in; the remaining vectors come straight from the spec.
    return DashboardSnapshot{
        DashboardSnapshot::Fields{.revision = description.revision,
                                  .capability = std::move(capability),
                                  .host = std::move(host),
                                  .processImpacts = std::move(description.impacts),
                                  .forecasts = std::move(description.forecasts),
                                  .signatureMatches = std::move(description.matches),
                                  .history = std::move(description.history),
                                  .generatedAt = MonotonicInstant{description.generatedAt}}};
}

// Cycles through ten process templates; past the tenth, names get a pass number so each stays
// unique, e.g. i = 10 gives "clang (2)" and i = 23 gives "ollama (3)".
std::vector<ProcessImpact> rankedImpacts(std::size_t count) {
    struct Process {
        const char* name;
        std::vector<std::string> evidence;
    };
    const std::array<Process, 10> processes{{
        {"clang", {"Sustained CPU work", "Runs during warm periods", "Many short-lived children"}},
        {"swift-frontend", {"Sustained CPU work", "High memory"}},
        {"com.docker.virtualization", {"Sustained CPU work", "Frequent wakeups"}},
        {"ollama", {"GPU-heavy inference", "Runs during warm periods"}},
        {"ffmpeg", {"Sustained CPU work"}},
        {"Safari Web Content", {"Frequent wakeups", "Heavy I/O"}},
        {"mds_stores", {"Heavy I/O", "Recurring"}},
        {"node", {"Frequent wakeups"}},
        {"photoanalysisd", {}},
        {"backupd", {"Heavy I/O", "Recurring at night"}},
    }};
    std::vector<ProcessImpact> impacts;
    // Reserves exactly `count`, so the loop never reallocates.
    impacts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Process& process = processes[i % processes.size()];
        std::string name = process.name;
        if (i >= processes.size()) {
            name += " (" + std::to_string(i / processes.size() + 1) + ")";
        }
        // Falling scores, highest first, with a few component scores that differ from the current one.
        const double current = 0.92 * std::pow(0.86, static_cast<double>(i));
        // At i = 0 current is 0.92 and sustained is capped at 1.0 (1.012 before the cap); at i = 1
        // current is 0.7912 and sustained about 0.870. Thermal steps from 0.35 to 0.65 and repeats
        // every seven ranks, recurrence is 0.7 on every third rank, confidence drops by 0.02 per
        // rank, and pids run 400, 437, 474.
        impacts.push_back(impact({.name = std::move(name),
                                  .current = current,
                                  .evidence = process.evidence,
                                  .sustained = std::min(1.0, current * 1.1),
                                  .thermal = 0.35 + 0.05 * static_cast<double>(i % 7),
                                  .recurrence = i % 3 == 0 ? 0.7 : 0.15,
                                  .confidence = 0.95 - 0.02 * static_cast<double>(i),
                                  .pid = static_cast<std::int32_t>(400 + 37 * i)}));
    }
    return impacts;
}

// The candidate match comes first and has the higher confidence, yet preferredSignatureMatch picks
// the active "Project build", seen 120 seconds before now. The hottest readable sensor is 63.1,
// the fans average 2250, memory is 11 of 24 GiB, seven impacts leave two beyond the five shown,
// and the 64-character digest is cut to 16 in the technical details.
DashboardSnapshot nominalOverviewSnapshot(double end, std::size_t historySamples) {
    const std::uint64_t now = instantAt(end);
    return snapshot({
        .thermalState = ProductThermalState::nominal,
        .temperatures = {reading("Tp01", 58.4), reading("Tp05", 63.1), reading("Tg0f", 55.0)},
        .fans = {fan(0, 2210), fan(1, 2290)},
        .cpuUsage = 0.37,
        .memoryUsed = 11'811'160'064,
        .memoryTotal = 25'769'803'776,
        .forecasts = {forecast(30, 63.5), forecast(60, 64.4), forecast(300, 67.0)},
        .impacts = rankedImpacts(7),
        .matches = {match({.state = WorkloadActivityState::candidate,
                           .confidence = 0.91,
                           .name = "Local model",
                           .executables = {"ollama"},
                           .role = WorkloadRole::localAI}),
                    match({.state = WorkloadActivityState::active,
                           .confidence = 0.84,
                           .name = "Project build",
                           .executables = {"clang", "swift-frontend", "ld", "make", "ninja", "cc1plus"},
                           .observedAt = now - 120 * nanosecondsPerSecond,
                           .occurrences = 1'284,
                           .maturity = SignatureMaturity::mature})},
        .revision = 1'000'001,
        .registryDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
        .generatedAt = now,
        .history = minuteHistory(historySamples, end),
    });
}

// Tp05 and fan 1 have no value, so the hottest reading is 97.6 and the fan mean is 4870 while two
// fans are counted. The first 60-second forecast has no median, so the forecast detail stops there
// with "Forecast unavailable" although a later 60-second forecast holds 99.0. The only match is
// recently observed, 185 seconds before now.
DashboardSnapshot criticalOverviewSnapshot(double end, std::size_t historySamples) {
    const std::uint64_t now = instantAt(end);
    return snapshot({
        .thermalState = ProductThermalState::critical,
        .temperatures = {reading("Tp01", 97.6), reading("Tp05", std::nullopt), reading("Tg0f", 88.2)},
        .fans = {fan(0, 4870), fan(1, std::nullopt)},
        .cpuUsage = 0.98,
        .memoryUsed = 30'064'771'072,
        .memoryTotal = 34'359'738'368,
        .forecasts = {forecast(30, 98.0), forecast(60, std::nullopt), forecast(60, 99.0)},
        .impacts = rankedImpacts(3),
        .matches = {match({.state = WorkloadActivityState::recentlyObserved,
                           .confidence = 0.66,
                           .name = "Video export",
                           .executables = {"ffmpeg"},
                           .observedAt = now - 185 * nanosecondsPerSecond,
                           .occurrences = 4,
                           .maturity = SignatureMaturity::learning,
                           .role = WorkloadRole::mediaProcessing})},
        .revision = 48'213,
        .registryDigest = "3a7bd3e2360a3d29",
        .generatedAt = now,
        .history = minuteHistory(historySamples, end),
    });
}

// No fans, no memory in use, no forecasts and an empty digest, so the fan, memory and forecast
// texts fall back to their absent forms. Total memory stays at the 16 GiB default and, with no
// history, the wall time stays fixed.
DashboardSnapshot collectingOverviewSnapshot(double end) {
    return snapshot({
        .thermalState = ProductThermalState::fair,
        .temperatures = {reading("Tp01", 71.8)},
        .fans = {},
        .cpuUsage = 0.64,
        .memoryUsed = std::nullopt,
        .forecasts = {},
        .revision = 2,
        .registryDigest = "",
        .generatedAt = instantAt(end),
    });
}

// Copies every field of the nominal scene through its accessors except the impacts, which are
// rebuilt with the requested count; the nominal scene's own seven are dropped.
DashboardSnapshot rankedImpactsSnapshot(std::size_t impacts, double end, std::size_t historySamples) {
    const DashboardSnapshot nominal = nominalOverviewSnapshot(end, historySamples);
    DashboardSnapshot::Fields fields{.revision = nominal.revision(),
                                     .capability = nominal.capability(),
                                     .host = nominal.host(),
                                     .processImpacts = rankedImpacts(impacts),
                                     .forecasts = nominal.forecasts(),
                                     .signatureMatches = nominal.signatureMatches(),
                                     .history = nominal.history(),
                                     .generatedAt = nominal.generatedAt()};
    return DashboardSnapshot{std::move(fields)};
}

const std::vector<ShownNameCase>& shownNameCases() {
    static const std::string longName = "build-step-" + std::string(189, 'x');
    static const std::vector<ShownNameCase> cases{
        {"right-to-left override", "\u202Etxt.exe", "\u2068\\u202Etxt.exe\u2069"},
        {"embedding and its end", "a\u202Bb\u202Cc", "\u2068a\\u202Bb\\u202Cc\u2069"},
        {"isolate left open", "\u2067name", "\u2068\\u2067name\u2069"},
        {"newline imitating a caption", "kworker\nSustained CPU work",
         "\u2068kworker\\u000ASustained CPU work\u2069"},
        {"tab", "make\tall", "\u2068make\\u0009all\u2069"},
        {"Hebrew with combining marks", "\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD",
         "\u2068\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD\u2069"},
        {"Arabic", "\u0645\u0631\u062D\u0628\u0627", "\u2068\u0645\u0631\u062D\u0628\u0627\u2069"},
        {"200 characters", longName, "\u2068" + longName + "\u2069"},
        {"markup", "<b>x</b>", "\u2068<b>x</b>\u2069"},
    };
    return cases;
}

// One ranked impact per case, nine in all; only the identity is swapped for one with the case's
// name and the same pid, so the scores, evidence and order from rankedImpacts stay.
DashboardSnapshot shownNamesSnapshot(double end, std::size_t historySamples) {
    const DashboardSnapshot nominal = nominalOverviewSnapshot(end, historySamples);
    std::vector<ProcessImpact> impacts = rankedImpacts(shownNameCases().size());
    for (std::size_t i = 0; i < impacts.size(); ++i) {
        impacts[i].identity =
            impact({.name = shownNameCases()[i].name, .pid = static_cast<std::int32_t>(400 + 37 * i)})
                .identity;
    }
    // Everything except the impacts is the nominal scene's.
    DashboardSnapshot::Fields fields{.revision = nominal.revision(),
                                     .capability = nominal.capability(),
                                     .host = nominal.host(),
                                     .processImpacts = std::move(impacts),
                                     .forecasts = nominal.forecasts(),
                                     .signatureMatches = nominal.signatureMatches(),
                                     .history = nominal.history(),
                                     .generatedAt = nominal.generatedAt()};
    return DashboardSnapshot{std::move(fields)};
}

} // namespace orvella::test
