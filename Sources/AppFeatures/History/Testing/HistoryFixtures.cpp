// Host and cooling samples for tests, screenshots and benchmarks.
#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <algorithm>
#include <cmath>

namespace orvella::test {
namespace {

// A present value becomes a good derived measurement and an absent one an unavailable measurement,
// so the code under test sees both kinds.
Measurement<double> reading(std::optional<double> value) {
    if (value) {
        return Measurement<double>::good(*value, MeasurementSource::derived);
    }
    return Measurement<double>::unavailable(MeasurementSource::derived);
}

// The absolute time in nanoseconds: 1.5 s gives 1 500 000 000.
MonotonicInstant instantAt(double time) {
    return MonotonicInstant{static_cast<std::uint64_t>(std::fabs(time) * 1e9)};
}

} // namespace

// Everything the fixture does not set is fixed: memory and load are unavailable and the thermal
// state is nominal.
HostSample hostSample(const HostFixture& fixture) {
    HostSample sample{
        .timestamp = instantAt(fixture.time),
        .wallTime = Date::fromTimeIntervalSince1970(fixture.time),
        .cpuUsage = reading(fixture.cpu),
        .memoryUsedBytes = Measurement<std::uint64_t>::unavailable(MeasurementSource::derived),
        .memoryTotalBytes = 0,
        .loadAverage1Minute = Measurement<double>::unavailable(MeasurementSource::derived),
        .thermalState = ProductThermalState::nominal,
        .temperatures = {},
        .fans = {},
    };
    // Sensors are numbered T0, T1 and so on by position; an absent entry gives an unavailable
    // reading, which hottestTemperature skips.
    for (std::size_t i = 0; i < fixture.temperatures.size(); ++i) {
        sample.temperatures.push_back(TemperatureReading{
            .id = "T" + std::to_string(i), .label = "Sensor", .celsius = reading(fixture.temperatures[i])});
    }
    // A fan takes its id from fanIDs when one is given for its index, else the index itself; every
    // fan gets a 1200 to 6000 RPM range.
    for (std::size_t i = 0; i < fixture.fans.size(); ++i) {
        sample.fans.push_back(FanReading{
            .id = i < fixture.fanIDs.size() ? fixture.fanIDs[i] : static_cast<std::int64_t>(i),
            .actualRPM = reading(fixture.fans[i]),
            .minimumRPM = reading(1200),
            .maximumRPM = reading(6000),
        });
    }
    return sample;
}

// The wall time and the monotonic timestamp come from the same seconds, as in hostSample.
CoolingHistorySample coolingSample(double time, std::optional<double> demand, CoolingControlPhase phase) {
    return CoolingHistorySample{CoolingHistorySample::Fields{
        .timestamp = instantAt(time),
        .wallTime = Date::fromTimeIntervalSince1970(time),
        .normalizedDemand = demand,
        .phase = phase,
    }};
}

DashboardSnapshot historySnapshot(std::vector<HostSample> history, std::vector<CoolingHistorySample> cooling,
                                  double newestTime, std::uint64_t revision) {
    // With no history, a bare sample at newestTime stands in as the current host; otherwise the
    // last sample does, and its timestamp dates both the capability and the snapshot.
    HostSample host = history.empty() ? hostSample({.time = newestTime}) : history.back();
    return DashboardSnapshot{DashboardSnapshot::Fields{
        .revision = revision,
        .capability =
            CapabilitySnapshot{
                .hardware = HardwareIdentity{.modelIdentifier = "Mac16,5",
                                             .architecture = CPUArchitecture::arm64,
                                             .processorName = std::nullopt,
                                             .physicalMemoryBytes = 0},
                .operatingSystem =
                    OperatingSystemIdentity{.version = "15.3.1", .build = "24D70", .isPreview = false},
                .cooling = CoolingCapability::controllable("mac16-5-two-fans"),
                .generatedAt = host.timestamp,
                .registryDigest = "sha256:fixture",
                .agentConnected = true,
            },
        .host = host,
        .history = std::move(history),
        .coolingHistory = std::move(cooling),
        .generatedAt = host.timestamp,
    }};
}

// The samples are evenly spaced in time, ending at end, with load following a slow wave that
// drives temperatures, fans and demand together.
DashboardSnapshot busyHistorySnapshot(std::size_t count, double step, double end, std::size_t fans) {
    std::vector<HostSample> history;
    std::vector<CoolingHistorySample> cooling;
    history.reserve(count);
    cooling.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Times count back from end by step: count 3, step 10 and end 100 give 80, 90 and 100.
        const double time = end - static_cast<double>(count - 1 - i) * step;
        // The phase grows by 1 every 40 samples; two sines give an uneven load, clamped to [0.02,
        // 1].
        const double phase = static_cast<double>(i) / 40.0;
        const double load = std::clamp(0.35 + 0.3 * std::sin(phase) + 0.1 * std::sin(phase * 3.7), 0.02, 1.0);
        // The third sensor is always absent, so every sample also exercises a missing reading.
        HostFixture fixture{
            .time = time, .temperatures = {48 + 22 * load, 44 + 18 * load, std::nullopt}, .cpu = load};
        for (std::size_t fan = 0; fan < fans; ++fan) {
            // Each further fan runs 180 RPM faster, so the fan speeds stay distinct.
            fixture.fans.push_back(1400 + 2600 * load + 180.0 * static_cast<double>(fan));
        }
        history.push_back(hostSample(fixture));
        // The app holds the fans for the newest 20 samples of every 60, counted back from the newest.
        const bool application = ((count - 1 - i) / 20) % 3 == 0;
        cooling.push_back(
            coolingSample(time, load > 0.05 ? std::optional<double>(load * 0.9) : std::nullopt,
                          application ? CoolingControlPhase::active : CoolingControlPhase::appleOwned));
    }
    return historySnapshot(std::move(history), std::move(cooling), end);
}

} // namespace orvella::test
