// Numbers that are not finite never reach the history, the store or the app: each is repaired once,
// where the pass builds its sample and its snapshot, and each kind is reported once.
#include "AgentRuntimeFixture.hpp"

#include <Platform/Coding/EncodingError.hpp>
#include <Platform/Coding/JSONCoder.hpp>
#include <Platform/Coding/PropertyListCoder.hpp>
#include <limits>
#include <set>

namespace orvella::test {
namespace {

// Both tests feed quiet NaN and signed infinities, so the repairs must cover NaN and both
// infinities alike.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Gathers the "field" metadata of every repair report and checks that each report is a warning;
// the set merges duplicates, so callers also check the raw count to see that no kind was reported
// twice.
std::set<std::string> repairedFields(const testing::RecordingEventLog& log) {
    std::set<std::string> fields;
    for (const auto& entry : log.named("agent.non_finite_value_repaired")) {
        EXPECT_EQ(entry.level, ThermalLogLevel::warning);
        fields.insert(entry.metadata.at("field"));
    }
    return fields;
}

class FiniteValueTest : public AgentRuntimeFixture {};

TEST_F(FiniteValueTest, AMachineReportingNaNAndInfinityStillStoresAndServesItsPass) {
    // The script runs on every pass and returns the same broken sample each time, so three passes
    // show whether a kind is reported once or once per pass.
    metrics_->setScript([this](std::size_t) {
        auto sample = sampleOf(machine_, clock_->now(), Date::from(wallClock_->now()));
        auto& host = sample.host;
        host.cpuUsage = Measurement<double>::good(nan, MeasurementSource::hostStatistics);
        host.loadAverage1Minute = Measurement<double>::good(infinity, MeasurementSource::hostStatistics);
        // Two temperatures break in different ways, NaN with good quality and negative infinity
        // with estimated quality and a note, yet both count under the one "temperature" kind.
        host.temperatures[0].celsius = Measurement<double>::good(nan, MeasurementSource::appleSMC);
        host.temperatures[1].celsius = Measurement<double>(-infinity, MeasurementQuality::estimated,
                                                           MeasurementSource::appleSMC, "spike");
        // A finite reading added after the broken ones must come through unchanged, which shows
        // the repair touches only non-finite numbers.
        host.temperatures.push_back(
            {"Tp09", "Performance core 3", Measurement<double>::good(64.25, MeasurementSource::appleSMC)});
        // A non-finite actual speed and a non-finite maximum on different fans both fall under the
        // single "fan_speed" kind.
        host.fans[0].actualRPM = Measurement<double>::good(infinity, MeasurementSource::appleSMC);
        host.fans[1].maximumRPM = Measurement<double>::good(nan, MeasurementSource::appleSMC);
        return sample;
    });
    makeRuntime();
    passes(3);

    const auto snapshot = latest();
    const HostSample& host = snapshot->host();
    // A repaired measurement has no value and unavailable quality; a value that is merely missing
    // would not pass both checks.
    const auto unavailable = [](const Measurement<double>& measurement) {
        return !measurement.value() && measurement.quality() == MeasurementQuality::unavailable;
    };
    EXPECT_TRUE(unavailable(host.cpuUsage));
    EXPECT_TRUE(unavailable(host.loadAverage1Minute));
    EXPECT_TRUE(unavailable(host.temperatures[0].celsius));
    EXPECT_TRUE(unavailable(host.temperatures[1].celsius));
    EXPECT_EQ(host.temperatures[1].celsius.note(), "spike") << "only the number goes";
    EXPECT_EQ(host.temperatures[2].celsius, Measurement<double>::good(64.25, MeasurementSource::appleSMC));
    EXPECT_TRUE(unavailable(host.fans[0].actualRPM));
    // The first fan's finite maximum stays as the script set it, even though the same fan's actual
    // speed was repaired.
    EXPECT_EQ(host.fans[0].maximumRPM, Measurement<double>::good(5777, MeasurementSource::appleSMC));
    EXPECT_TRUE(unavailable(host.fans[1].maximumRPM));
    // The history holds the repaired sample, not the raw one, so later passes never see the broken
    // numbers.
    EXPECT_EQ(state().history.back(), host) << "the history holds the repaired sample";

    // Every pass's row is stored and reads back as published; the snapshot travels in both codings.
    const auto stored = store_->recent(10);
    // One stored row per pass, three in all; an unstorable snapshot would leave rows missing.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored.back(), *snapshot);
    EXPECT_EQ(decodeJSON<DashboardSnapshot>(encodeJSON(*snapshot)), *snapshot);
    EXPECT_EQ(decodePropertyList<DashboardSnapshot>(encodePropertyList(*snapshot)), *snapshot);

    EXPECT_EQ(repairedFields(*log_),
              (std::set<std::string>{"cpu_usage", "load_average", "temperature", "fan_speed"}));
    // Six broken values on each of three passes still give only four reports, one for each kind.
    EXPECT_EQ(log_->count("agent.non_finite_value_repaired"), 4u) << "once per kind, not per pass";
}

// Drives the guard directly, without a runtime, on the parts of a snapshot the first test does not
// reach.
TEST(FiniteValueGuardTest, ScoresForecastsAndPeaksAreRepairedAndFiniteOnesKept) {
    auto log = std::make_shared<testing::RecordingEventLog>();
    FiniteValueGuard guard(log);

    const ProcessIdentity application({.pid = -1, .startTimeSeconds = 7, .executableName = "build"});
    // Every one of the six scores is non-finite, while the byte count 1024 and the note must
    // survive the repair.
    ProcessImpact broken{application, nan, infinity, -infinity, nan, nan, infinity, 1024, {"CPU 90%"}};
    const ProcessImpact finite{application, 0.5, 0.25, 0.125, 0.0625, 0.75, 0.9, 2048, {}};
    std::vector<ProcessImpact> impacts{broken, finite};
    std::vector<ThermalForecast> forecasts{
        {ForecastPurpose::displayOutcome, 30, nan, infinity, MeasurementQuality::estimated, "rc"},
        {ForecastPurpose::noActionRisk, 60, 71.5, 74.0, MeasurementQuality::estimated, "arx"}};
    const UUID id = UUID::random();
    // Only the episode's peak is non-finite; its id and phase must be kept.
    std::optional<ThermalEpisode> episode = ThermalEpisode{
        id, EpisodePhase::warning, MonotonicInstant(1), MonotonicInstant(2), -infinity, "heat"};

    // Unrepaired, one of these numbers is enough to make the whole snapshot unstorable.
    const auto snapshotOf = [&] {
        // Rebuilt on each call from the current impacts, episode and forecasts, so a call made
        // after the repair sees the repaired values.
        DashboardSnapshot::Fields fields{
            .revision = 1,
            .capability = CapabilitySnapshot{.hardware = certifiedMachine().hardware,
                                             .operatingSystem = certifiedMachine().operatingSystem,
                                             .cooling = CoolingCapability::degraded("x"),
                                             .generatedAt = MonotonicInstant(1),
                                             .registryDigest = "digest",
                                             .agentConnected = true},
            .host = sampleOf(ScriptedMachine{}, MonotonicInstant(1), Date(0)).host,
            .processImpacts = impacts,
            .episode = episode,
            .forecasts = forecasts,
            .generatedAt = MonotonicInstant(2),
        };
        return DashboardSnapshot(std::move(fields));
    };
    // Before any repair, encoding must fail, which shows the guard is what makes the snapshot
    // storable.
    EXPECT_THROW(encodeJSON(snapshotOf()), EncodingError);

    // The second round finds nothing left to repair and must add no reports, so the final count
    // stays at four.
    for (int round = 0; round < 2; ++round) {
        guard.repair(impacts);
        guard.repair(forecasts);
        guard.repair(episode);
    }
    // Non-finite scores become 0, while the finite byte count and the note are left as they were.
    EXPECT_EQ(impacts[0], (ProcessImpact{application, 0, 0, 0, 0, 0, 0, 1024, {"CPU 90%"}}));
    EXPECT_EQ(impacts[1], finite);
    // Non-finite forecast temperatures become empty rather than 0, and the assumption text is
    // kept.
    EXPECT_FALSE(forecasts[0].medianCelsius);
    EXPECT_FALSE(forecasts[0].upperCelsius);
    EXPECT_EQ(forecasts[0].assumption, "rc");
    EXPECT_EQ(forecasts[1].medianCelsius, 71.5);
    EXPECT_EQ(forecasts[1].upperCelsius, 74.0);
    ASSERT_TRUE(episode);
    EXPECT_FALSE(episode->peakTemperatureCelsius);
    EXPECT_EQ(episode->id, id);

    const DashboardSnapshot repaired = snapshotOf();
    EXPECT_EQ(decodeJSON<DashboardSnapshot>(encodeJSON(repaired)), repaired);
    EXPECT_EQ(decodePropertyList<DashboardSnapshot>(encodePropertyList(repaired)), repaired);

    // A NaN wall time is reset to Date(0); the host built with a finite Date(12.5) must come back
    // unchanged.
    HostSample host = sampleOf(ScriptedMachine{}, MonotonicInstant(1), Date(nan)).host;
    const HostSample untouched = sampleOf(ScriptedMachine{}, MonotonicInstant(1), Date(12.5)).host;
    HostSample finiteHost = untouched;
    guard.repair(host);
    guard.repair(finiteHost);
    EXPECT_EQ(host.wallTime, Date(0));
    EXPECT_EQ(finiteHost, untouched);

    EXPECT_EQ(repairedFields(*log),
              (std::set<std::string>{"impact_score", "forecast", "episode_peak", "wall_time"}));
    EXPECT_EQ(log->count("agent.non_finite_value_repaired"), 4u);
    // hasRepaired reports only kinds actually repaired; cpu usage never was in this test.
    EXPECT_TRUE(guard.hasRepaired(FiniteValueGuard::Field::forecast));
    EXPECT_FALSE(guard.hasRepaired(FiniteValueGuard::Field::cpuUsage));
}

} // namespace
} // namespace orvella::test
