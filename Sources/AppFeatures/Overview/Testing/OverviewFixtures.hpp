// Snapshots, impacts and workload matches for the overview and impact screens, built by name with the
// values that matter to a case and plain defaults for the rest, and the few whole scenes the screens are
// shown in.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvella::test {

inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

// Readings keep what they are given, NaN included, as a decoded sample does.
TemperatureReading reading(const std::string& id, std::optional<double> celsius);
FanReading fan(std::int64_t id, std::optional<double> rpm);
ThermalForecast forecast(std::int64_t horizonSeconds, std::optional<double> medianCelsius,
                         ForecastPurpose purpose = ForecastPurpose::displayOutcome);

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

ProcessImpact impact(ImpactSpec description);

struct MatchSpec {
    WorkloadActivityState state = WorkloadActivityState::active;
    double confidence = 0.8;
    std::string name = "Project build";
    std::vector<std::string> executables = {};
    std::uint64_t observedAt = 1'000'000'000;
    std::int64_t occurrences = 12;
    SignatureMaturity maturity = SignatureMaturity::recurring;
    WorkloadRole role = WorkloadRole::xcodeBuild;
};

WorkloadSignatureMatch match(MatchSpec description);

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
    std::vector<HostSample> history = {};
};

DashboardSnapshot snapshot(SnapshotSpec description);

// `count` impacts as the agent ranks them, highest first, each with its own name, evidence and scores.
std::vector<ProcessImpact> rankedImpacts(std::size_t count);

// Whole scenes ending at `end` (seconds since 1970), with `historySamples` minute samples of history.
// At rest: readable sensors and fans, a 60-second forecast, seven impacts and an active build workload
// seen by the agent two minutes before the snapshot.
DashboardSnapshot nominalOverviewSnapshot(double end, std::size_t historySamples = 600);
// Critical pressure, the 60-second forecast without a median, a recently observed workload.
DashboardSnapshot criticalOverviewSnapshot(double end, std::size_t historySamples = 600);
// Just started: no impacts, no workload, no history yet.
DashboardSnapshot collectingOverviewSnapshot(double end);
// The nominal scene with `impacts` ranked impacts.
DashboardSnapshot rankedImpactsSnapshot(std::size_t impacts, double end, std::size_t historySamples = 600);

// Names that would act on the text around them or read as something else, each with what every screen
// shows for it (UTF-8): what it is made of, in a first-strong isolate (U+2068 ... U+2069).
struct ShownNameCase {
    const char* label;
    std::string name;
    std::string shown;
};
const std::vector<ShownNameCase>& shownNameCases();
// The nominal scene whose impacts carry those names, in their order.
DashboardSnapshot shownNamesSnapshot(double end, std::size_t historySamples = 600);

} // namespace orvella::test
