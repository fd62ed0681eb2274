// Episodes on sample series at a 2 s cadence, and the notifications they raise.
#include "AnalyticsFixtures.hpp"

#include <ThermalCore/EpisodeDetector.hpp>
#include <ThermalCore/EpisodeNotificationEngine.hpp>
#include <ThermalCore/RepresentativeTemperature.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::episode_detector_tests {
namespace {

using namespace analytics_testing;
using ::testing::ElementsAre;

// Drives the episode detector one sample at a time on a hand-moved clock, and feeds its episodes
// to the notification engine. The fixture ties the identifier factory to a counter, so the number
// of factory calls shows how many episodes opened. step samples at the current instant and advance
// moves the clock, so slopes and the recovery hold depend on calling advance between steps. The
// detector keeps the open episode, the previous credible temperature and the recovery start across
// calls. The notification engine keeps the active episode and the kinds already raised for it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Gives distinct identifiers that differ only in their last byte, so a test can name the nth
// issued episode.
UUID numberedUUID(std::uint8_t n) {
    UUID::Bytes bytes{};
    bytes[0] = 0xAB;
    bytes[15] = n;
    return UUID(bytes);
}

class EpisodeDetectorTests : public ::testing::Test {
protected:
    std::uint8_t issued = 0;
    // The factory runs only when an episode opens, and each call raises issued, so issued counts
    // opened episodes and the first episode is numberedUUID(1).
    EpisodeDetector detector{30, [this] { return numberedUUID(++issued); }};
    // The clock starts at 500 s, which the startedAt checks below rely on.
    ManualMonotonicClock clock{500 * nanosecondsPerSecond};

    // Samples the given temperature and state at the current clock instant without moving the
    // clock, and returns the detector's open episode, if any.
    std::optional<ThermalEpisode> step(std::optional<double> celsius,
                                       ProductThermalState state = ProductThermalState::nominal) {
        return detector.update(sample(clock, celsius, state));
    }
    void advance(double seconds = 2) { clock.advance(Duration::seconds(seconds)); }
};

TEST(RepresentativeTemperatureTests, TakesTheHottestCredibleReading) {
    ManualMonotonicClock clock(0);
    // Credible readings lie between −20 and 130 °C inclusive, so 130.5, −20.5 and 140 are dropped
    // along with missing and non-finite ones, and the hottest remaining reading wins; a sample
    // with no credible reading gives no temperature.
    const struct {
        std::vector<std::optional<double>> readings;
        std::optional<double> expected;
    } cases[] = {
        {{45.0, 61.5, 50.0}, 61.5}, {{std::nullopt, nan, infinity, -infinity, 130.5, -20.5}, std::nullopt},
        {{-20.0, 130.0}, 130.0},    {{140.0, 70.0}, 70.0},
        {{}, std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(representativeTemperature(sample(clock, row.readings)), row.expected);
    }
    // Quality does not matter, only a credible value.
    HostSample stale = sample(clock, 55.0);
    // Replaces the only reading with a stale one; the result of 58 °C shows that the replaced
    // value is the one used.
    stale.temperatures[0].celsius =
        Measurement<double>(58.0, MeasurementQuality::stale, MeasurementSource::appleSMC, std::nullopt);
    EXPECT_EQ(representativeTemperature(stale), 58.0);
}

TEST_F(EpisodeDetectorTests, AHotFirstSampleOpensAWarmingEpisode) {
    // On a first sample, 80 °C opens a warming episode without any slope; 74.9 °C does not (see
    // below).
    const auto episode = step(80);
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->id, numberedUUID(1));
    EXPECT_EQ(episode->phase, EpisodePhase::warming);
    EXPECT_EQ(episode->reasonCode, "elevated_observed_temperature");
    EXPECT_EQ(episode->peakTemperatureCelsius, 80);
    EXPECT_EQ(episode->startedAt, clock.now());
    EXPECT_EQ(episode->updatedAt, clock.now());
}

TEST_F(EpisodeDetectorTests, ARapidRiseOpensAnEpisodeFromTheSecondSample) {
    EXPECT_FALSE(step(60));
    advance();
    // A rise of 0.3 °C in 2 s is 0.15 °C/s, fast enough to open an episode even though 60.3 °C is
    // below every temperature threshold.
    const auto episode = step(60.3);
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->phase, EpisodePhase::warming);
    EXPECT_EQ(episode->reasonCode, "rapid_temperature_rise");
    // 0.2 °C in 2 s is 0.1 °C/s: no longer rising fast, so recovery begins.
    advance();
    EXPECT_EQ(step(60.5)->phase, EpisodePhase::recovering);
}

TEST_F(EpisodeDetectorTests, ClassifiesEachSample) {
    // Each row uses a fresh detector, so only the first-sample classification shows: 100 °C is
    // critical, 90 °C a warning and 75 °C warming. The system state sets a phase too, and when
    // both give the same phase the table shows which reason names it: the serious state beats 95
    // °C, while 80 °C beats the fair state.
    const struct {
        std::optional<double> celsius;
        ProductThermalState state;
        EpisodePhase phase;
        const char* reason;
    } cases[] = {
        {100, ProductThermalState::nominal, EpisodePhase::critical, "high_observed_temperature"},
        {50, ProductThermalState::critical, EpisodePhase::critical, "os_thermal_critical"},
        {90, ProductThermalState::nominal, EpisodePhase::warning, "high_observed_temperature"},
        {40, ProductThermalState::serious, EpisodePhase::warning, "os_thermal_serious"},
        {95, ProductThermalState::serious, EpisodePhase::warning, "os_thermal_serious"},
        {80, ProductThermalState::fair, EpisodePhase::warming, "elevated_observed_temperature"},
        {50, ProductThermalState::fair, EpisodePhase::warming, "os_thermal_fair"},
        {std::nullopt, ProductThermalState::fair, EpisodePhase::warming, "os_thermal_fair"},
        {75, ProductThermalState::unavailable, EpisodePhase::warming, "elevated_observed_temperature"},
    };
    for (const auto& row : cases) {
        EpisodeDetector fresh(30, [] { return numberedUUID(9); });
        const auto episode = fresh.update(sample(clock, row.celsius, row.state));
        ASSERT_TRUE(episode);
        EXPECT_EQ(episode->phase, row.phase) << row.reason;
        EXPECT_EQ(episode->reasonCode, row.reason);
    }
    EpisodeDetector cool(30, [] { return numberedUUID(9); });
    // At nominal, 74.9 °C opens nothing, and neither does a sample with no temperature.
    EXPECT_FALSE(cool.update(sample(clock, 74.9)));
    EXPECT_FALSE(cool.update(sample(clock, std::nullopt)));
}

TEST_F(EpisodeDetectorTests, SamplesWithoutTemperatureKeepThePhaseAndThePeak) {
    step(92);
    advance();
    // Only readings that are missing, not finite or out of range.
    const auto episode = detector.update(sample(clock, {nan, 140.0, -30.0, std::nullopt}));
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->phase, EpisodePhase::warning);
    EXPECT_EQ(episode->reasonCode, "temperature_unavailable_during_episode");
    EXPECT_EQ(episode->peakTemperatureCelsius, 92);
    EXPECT_EQ(episode->updatedAt, clock.now());
    // startedAt still shows the instant of the 92 °C sample, so a gap in readings neither restarts
    // nor closes the episode.
    EXPECT_EQ(episode->startedAt, MonotonicInstant(500 * nanosecondsPerSecond));
    // The previous temperature stays: the slope spans the gap.
    ASSERT_TRUE(detector.previousTemperature());
    EXPECT_EQ(detector.previousTemperature()->second, 92);
}

TEST_F(EpisodeDetectorTests, AnUnchangedTimestampGivesNoSlope) {
    EXPECT_FALSE(step(50));
    EXPECT_FALSE(step(70)); // 20 °C in no time is not a rise rate
    advance();
    // Once the clock has moved 2 s, the rise has a time base again and opens an episode.
    EXPECT_TRUE(step(70.3));
}

TEST_F(EpisodeDetectorTests, ClosesAfterAnUnbrokenRecoveryHold) {
    step(95);
    advance();
    // 95 °C opens a warning; the first sample that is no longer warming or worse starts the
    // recovery hold at this instant.
    const MonotonicInstant recoveryStart = clock.now();
    auto episode = step(60);
    EXPECT_EQ(episode->phase, EpisodePhase::recovering);
    EXPECT_EQ(episode->reasonCode, "thermal_recovery");
    EXPECT_EQ(detector.recoveryStartedAt(), recoveryStart);
    // Samples from 2 to 28 s into the 30 s hold keep the episode open in the recovering phase.
    for (int elapsed = 2; elapsed <= 28; elapsed += 2) {
        advance();
        episode = step(60);
        ASSERT_TRUE(episode) << elapsed;
        EXPECT_EQ(episode->phase, EpisodePhase::recovering);
    }
    advance();
    // At exactly 30 s the hold is met: update returns no episode, and both the episode and the
    // recovery start are cleared.
    EXPECT_FALSE(step(60));
    EXPECT_FALSE(detector.episode());
    EXPECT_FALSE(detector.recoveryStartedAt());
    advance();
    // A further cool sample reopens nothing, since 60 °C with no rise meets no opening rule.
    EXPECT_FALSE(step(60));
}

TEST_F(EpisodeDetectorTests, HeatOrAMissingTemperatureRestartsTheHold) {
    step(95);
    for (int i = 0; i < 10; ++i) {
        advance();
        step(60);
    }
    advance();
    // After 20 s of recovery, 76 °C makes the phase warming again, and the hold is dropped rather
    // than paused.
    EXPECT_EQ(step(76)->phase, EpisodePhase::warming);
    EXPECT_FALSE(detector.recoveryStartedAt());
    for (int i = 0; i < 10; ++i) {
        advance();
        step(60);
    }
    advance();
    // A sample without a temperature keeps the recovering phase but drops the hold start, so the
    // next cool sample starts the 30 s over.
    EXPECT_EQ(step(std::nullopt)->phase, EpisodePhase::recovering);
    EXPECT_FALSE(detector.recoveryStartedAt());
    advance();
    step(60);
    EXPECT_EQ(detector.recoveryStartedAt(), clock.now());
    // The same episode throughout.
    EXPECT_EQ(detector.episode()->id, numberedUUID(1));
    // All of this is one episode, so the factory ran only once.
    EXPECT_EQ(issued, 1);
}

TEST_F(EpisodeDetectorTests, AZeroHoldClosesAtTheFirstRecoveringSample) {
    EpisodeDetector immediate(0, [] { return numberedUUID(3); });
    EXPECT_TRUE(immediate.update(sample(clock, 80.0)));
    advance();
    // With a zero hold, the sample that enters recovery already meets the hold, so the episode
    // closes at once.
    EXPECT_FALSE(immediate.update(sample(clock, 50.0)));
}

TEST_F(EpisodeDetectorTests, BringsTheHoldWithinItsRange) {
    const auto id = [] { return UUID(); };
    // Non-finite holds fall back to 30 s; other values are clamped to the range 0 to 600 s.
    EXPECT_EQ(EpisodeDetector(nan, id).recoveryHoldSeconds(), 30);
    EXPECT_EQ(EpisodeDetector(infinity, id).recoveryHoldSeconds(), 30);
    EXPECT_EQ(EpisodeDetector(1000, id).recoveryHoldSeconds(), 600);
    EXPECT_EQ(EpisodeDetector(-5, id).recoveryHoldSeconds(), 0);
    EXPECT_EQ(EpisodeDetector(45, id).recoveryHoldSeconds(), 45);
}

TEST_F(EpisodeDetectorTests, TheSystemsSeriousStateAloneHoldsAWarning) {
    const auto episode = step(45, ProductThermalState::serious);
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->phase, EpisodePhase::warning);
    EXPECT_EQ(episode->reasonCode, "os_thermal_serious");
    advance();
    // The peak is the largest temperature seen, so 44 °C leaves it at 45 while the serious state
    // keeps the warning open.
    EXPECT_EQ(step(44, ProductThermalState::serious)->peakTemperatureCelsius, 45);
}

TEST(EpisodeNotificationEngineTests, OneEpisodeRaisesWarningCriticalAndResolvedOnce) {
    ManualMonotonicClock clock(1000 * nanosecondsPerSecond);
    // Every episode gets this same identifier; the event ids below are it in lowercase with the
    // kind appended.
    EpisodeDetector detector(30, [] { return UUID::parse("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3").value(); });
    EpisodeNotificationEngine notifications;
    std::vector<ThermalNotificationEvent> events;
    // Each step samples, passes the episode (or none) to the engine at the same instant, keeps the
    // events, then moves the clock 2 s, so the nth step runs at 1000 + 2(n − 1) s.
    const auto step = [&](std::optional<double> celsius) {
        const auto episode = detector.update(sample(clock, celsius));
        for (auto& event : notifications.update(episode, clock.now())) {
            events.push_back(std::move(event));
        }
        clock.advance(Duration::seconds(2));
    };
    // 70 °C at 1000 s opens nothing; 80 °C at 1002 s opens warming; 91 °C at 1004 s is a warning
    // and raises one; 101 °C at 1008 s raises critical; the later drop to 95 °C and return to 101
    // °C raise nothing new; 60 °C at 1014 s starts the recovery hold.
    for (const double celsius : {70.0, 80.0, 91.0, 92.0, 101.0, 95.0, 101.0, 60.0}) {
        step(celsius);
    }
    // The hold is met at 1044 s, the 15th of these steps; the remaining steps show that a closed
    // episode raises its resolved event only once.
    for (int i = 0; i < 16; ++i) {
        step(60);
    }
    step(60);

    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].id(), "0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3:warning");
    EXPECT_EQ(events[0].kind(), ThermalNotificationKind::warning);
    EXPECT_EQ(events[0].reasonCode(), "high_observed_temperature");
    // 1004 s is the instant of the 91 °C sample, the third step.
    EXPECT_EQ(events[0].createdAt(), MonotonicInstant(1004 * nanosecondsPerSecond));
    EXPECT_EQ(events[1].id(), "0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3:critical");
    EXPECT_EQ(events[2].id(), "0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3:resolved");
    EXPECT_EQ(events[2].kind(), ThermalNotificationKind::resolved);
    // The resolved event carries the last reason code the engine saw, which is the recovering
    // episode's.
    EXPECT_EQ(events[2].reasonCode(), "thermal_recovery");
    EXPECT_EQ(events[2].episodeID(), events[0].episodeID());
    EXPECT_FALSE(notifications.activeEpisodeID());
    // Resolving clears the engine's state, so a later episode starts with no kinds raised.
    EXPECT_TRUE(notifications.emittedKinds().empty());
}

TEST(EpisodeNotificationEngineTests, AnEpisodeThatOnlyWarmedRaisesNothing) {
    EpisodeNotificationEngine notifications;
    const ThermalEpisode warming{.id = numberedUUID(1),
                                 .phase = EpisodePhase::warming,
                                 .startedAt = MonotonicInstant(0),
                                 .updatedAt = MonotonicInstant(0),
                                 .peakTemperatureCelsius = 80,
                                 .reasonCode = "elevated_observed_temperature"};
    // Warming alone raises nothing, though its reason is remembered.
    EXPECT_TRUE(notifications.update(warming, MonotonicInstant(1)).empty());
    EXPECT_EQ(notifications.lastReasonCode(), "elevated_observed_temperature");
    // An episode that ends with nothing raised produces no resolved event.
    EXPECT_TRUE(notifications.update(std::nullopt, MonotonicInstant(2)).empty());
    // A fresh engine reports this fallback reason.
    EXPECT_EQ(EpisodeNotificationEngine().lastReasonCode(), "thermal_episode");
}

TEST(EpisodeNotificationEngineTests, ANewEpisodeStartsAfreshWithoutResolvingTheOldOne) {
    EpisodeNotificationEngine notifications;
    ThermalEpisode episode{.id = numberedUUID(1),
                           .phase = EpisodePhase::critical,
                           .startedAt = MonotonicInstant(0),
                           .updatedAt = MonotonicInstant(0),
                           .peakTemperatureCelsius = std::nullopt,
                           .reasonCode = "os_thermal_critical"};
    // Critical raises one event; a warning after it raises none, and a second critical is not
    // raised again within the same episode.
    EXPECT_EQ(notifications.update(episode, MonotonicInstant(1)).size(), 1u);
    // Warning never follows critical within one episode.
    episode.phase = EpisodePhase::warning;
    EXPECT_TRUE(notifications.update(episode, MonotonicInstant(2)).empty());
    episode.phase = EpisodePhase::critical;
    EXPECT_TRUE(notifications.update(episode, MonotonicInstant(3)).empty());

    // A different identifier counts as a new episode: the old one gets no resolved event, and the
    // raised kinds reset to the new episode's.
    episode.id = numberedUUID(2);
    episode.phase = EpisodePhase::warning;
    const auto events = notifications.update(episode, MonotonicInstant(4));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind(), ThermalNotificationKind::warning);
    EXPECT_EQ(events[0].episodeID(), numberedUUID(2));
    EXPECT_EQ(notifications.activeEpisodeID(), numberedUUID(2));
    EXPECT_THAT(notifications.emittedKinds(), ElementsAre(ThermalNotificationKind::warning));
}

} // namespace
} // namespace orvella::episode_detector_tests
