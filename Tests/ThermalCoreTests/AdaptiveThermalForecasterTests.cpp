// The adaptive forecaster: its arithmetic against an independent reference, pairing and update rules,
// the roll-out and its band, and learning a synthetic plant.
#include "AnalyticsFixtures.hpp"

#include <ThermalCore/AdaptiveThermalForecaster.hpp>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace orvella::adaptive_thermal_forecaster_tests {
namespace {

using namespace analytics_testing;
using Snapshot = AdaptiveThermalModelSnapshot;

// Not-a-number, fed to the configuration, to the workload and to readings to check that non-finite
// inputs are replaced or rejected.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Infinity, used both as a CPU load (which the feature maps to 0) and as a configured error limit
// (which falls back to 3).
constexpr double infinity = std::numeric_limits<double>::infinity();
// Horizons in seconds; with a 2 s sample interval they roll out 15, 30 and 45 steps, since each
// step covers one interval.
constexpr std::int64_t horizons[] = {30, 60, 90};

// Builds one fan with id 0; each value that is present becomes a good reading from the SMC source,
// and each absent one becomes an unavailable reading from that source.
FanReading fan(std::optional<double> actual, std::optional<double> minimum, std::optional<double> maximum) {
    const auto measure = [](std::optional<double> rpm) {
        return rpm ? Measurement<double>::good(*rpm, MeasurementSource::appleSMC)
                   : Measurement<double>::unavailable(MeasurementSource::appleSMC);
    };
    return FanReading{.id = 0,
                      .actualRPM = measure(actual),
                      .minimumRPM = measure(minimum),
                      .maximumRPM = measure(maximum)};
}

// A sample at the clock's instant; the fans, when given, run between 1000 and 6000 rpm.
HostSample hostSample(const MonotonicClock& clock, std::optional<double> celsius,
                      std::optional<double> cpu = 0.0, std::vector<double> fanRPM = {}) {
    // The temperature, a nominal thermal state and the CPU value all pass to the fixture's sample;
    // fans are appended afterwards.
    HostSample host = sample(clock, celsius, ProductThermalState::nominal, cpu);
    for (const double rpm : fanRPM) {
        // With limits 1000 and 6000 a fan's feature position is (rpm − 1000) / 5000, so 3000 rpm
        // gives 0.4 and 6000 rpm gives 1.
        host.fans.push_back(fan(rpm, 1000, 6000));
    }
    return host;
}

// No snapshot, so the model starts with zero updates; under agentDefaults it forecasts only after
// 30 updates.
AdaptiveThermalForecaster freshForecaster() {
    return AdaptiveThermalForecaster(AdaptiveThermalForecaster::Configuration::agentDefaults(), std::nullopt);
}

// Only the count, the mean error and the interval vary; the version stays 1 and the covariance
// stays the initial one, so each case isolates those three inputs.
Snapshot snapshotWith(Snapshot::Coefficients coefficients, std::int64_t count, double meanAbsoluteError,
                      double interval) {
    return Snapshot(1, coefficients, Snapshot::initialCovariance(), count, meanAbsoluteError, interval);
}

// Expected values come from a separate reference computation of the same update in plain double
// arithmetic (sums from the first index, the old covariance on both sides, clamps after the step);
// equality is exact, so any change in the order of operations shows here.
TEST(AdaptiveThermalForecasterTests, LearnsNumberForNumberAsTheReferenceComputation) {
    // One sample's inputs: the temperature in °C, the CPU load, the workload passed to observe,
    // and the rpm of a single fan.
    struct Input {
        double celsius, cpu, workload, fanRPM;
    };
    // Six samples 2 s apart give five updates, because the first only sets the previous feature
    // and timestamp.
    const Input series[] = {{55.0, 0.20, 0.0, 2000}, {58.5, 0.65, 0.3, 2600}, {63.25, 0.90, 0.5, 3400},
                            {66.0, 0.75, 0.5, 4200}, {64.5, 0.30, 0.1, 4800}, {61.0, 0.10, 0.0, 4000}};
    // The clock starts at 50 s; what matters is the 2 s between samples, which also becomes the
    // learned interval.
    ManualMonotonicClock clock(50 * nanosecondsPerSecond);
    auto forecaster = freshForecaster();
    for (const Input& input : series) {
        forecaster.observe(hostSample(clock, input.celsius, input.cpu, {input.fanRPM}), input.workload);
        clock.advance(Duration::seconds(2));
    }

    // The reference reference is held while the forecaster lives; it is read back before any
    // further observe.
    const Snapshot& model = forecaster.snapshot();
    EXPECT_EQ(model.observationCount(), 5);
    // θ2 left its range and was clamped to 0.
    const Snapshot::Coefficients theta{0.8278134352302468, 0.15800557125459133, 0, -0.27611474300429506,
                                       0.09399621861271536};
    // The coefficients are compared with exact equality, so a reordered sum or a clamp applied
    // before the step changes the last digits and fails.
    EXPECT_EQ(model.coefficients(), theta);
    // Not symmetric in the last digits: each side of the update is computed as written.
    const Snapshot::Covariance covariance{
        41.42567684837942, -0.9178153503791273, -6.492028326875491, -15.32840350428157,
        8.15306707455536,  -0.9178153503791305, 15.738468650138769, -18.779004630921385,
        2.120975490903708, -4.522045252707827,  -6.492028326875492, -18.779004630921385,
        28.54677133310583, -1.0007739676947804, 3.2261057095435226, -15.32840350428157,
        2.120975490903709, -1.0007739676947822, 10.556345769000849, -5.40293137847396,
        8.153067074555361, -4.522045252707829,  3.226105709543523,  -5.402931378473959,
        4.115134907925489};
    EXPECT_EQ(model.covariance(), covariance);
    // The mean absolute error is in °C, averaged over the five updates.
    EXPECT_EQ(model.meanAbsoluteErrorCelsius(), 2.0831361661064465);
    // Five gaps of exactly 2 s leave the stored interval at exactly 2.0.
    EXPECT_EQ(model.sampleIntervalSeconds(), 2.0);

    // Forecasts need 30 updates; the same model loaded with 30 rolls 15 steps for 30 s.
    const auto reloaded = Snapshot(1, model.coefficients(), model.covariance(), 30,
                                   model.meanAbsoluteErrorCelsius(), model.sampleIntervalSeconds());
    // The reloaded model has no previous sample, so the next observe only pairs: the count stays
    // at 30, the forecast minimum, and forecasting is allowed.
    AdaptiveThermalForecaster loaded(AdaptiveThermalForecaster::Configuration::agentDefaults(), reloaded);
    loaded.observe(hostSample(clock, 61.0, 0.10, {4000}), 0.0);
    // Rolls out from the 61 °C feature with CPU, workload and fan held, 15, 30 and 45 steps for
    // the three horizons.
    const auto forecast = loaded.forecast(horizons);
    ASSERT_EQ(forecast.size(), 3u);
    EXPECT_EQ(forecast[0].purpose, ForecastPurpose::noActionRisk);
    EXPECT_EQ(forecast[0].quality, MeasurementQuality::estimated);
    EXPECT_EQ(forecast[0].assumption,
              "Shadow adaptive ARX/RLS; CPU, workload impact and observed fan effect held constant");
    EXPECT_EQ(forecast[0].medianCelsius, 47.84182577452107);
    // The band is the mean error plus 0.02 °C per second of horizon: 2.0831… + 0.02 × 30 =
    // 2.6831….
    EXPECT_EQ(forecast[0].upperCelsius, 47.84182577452107 + 2.6831361661064466);
    EXPECT_EQ(forecast[2].horizonSeconds, 90);
}

// Uses constant inputs so only the count decides quality; the count after pass n is n − 1, and it
// reaches 30 only on pass 31.
TEST(AdaptiveThermalForecasterTests, ForecastsStartOnTheThirtyFirstPassTwoSecondsApart) {
    ManualMonotonicClock clock(10 * nanosecondsPerSecond);
    auto forecaster = freshForecaster();
    for (int pass = 1; pass <= 31; ++pass) {
        // Each sample is observed before the clock moves, so consecutive samples are exactly 2 s
        // apart.
        forecaster.observe(hostSample(clock, 70.0, 0.5), 0.2);
        clock.advance(Duration::seconds(2));
        const auto forecasts = forecaster.forecast(horizons);
        ASSERT_EQ(forecasts.size(), 3u);
        // The first pass only pairs; every later one updates.
        EXPECT_EQ(forecaster.status().observationCount, pass - 1);
        for (const auto& forecast : forecasts) {
            EXPECT_EQ(forecast.purpose, ForecastPurpose::noActionRisk);
            // Below 30 updates every horizon is unavailable, with no median or upper value, and
            // carries the collecting message instead of the model's assumption.
            if (pass < 31) {
                EXPECT_EQ(forecast.quality, MeasurementQuality::unavailable) << pass;
                EXPECT_FALSE(forecast.medianCelsius);
                EXPECT_FALSE(forecast.upperCelsius);
                EXPECT_EQ(forecast.assumption, "Adaptive model is collecting shadow observations");
            } else {
                EXPECT_EQ(forecast.quality, MeasurementQuality::estimated);
                EXPECT_TRUE(forecast.medianCelsius && forecast.upperCelsius);
            }
        }
    }
}

// Loads a model with 40 updates, a mean error of 1 °C and a 2 s interval, so forecasts are
// available from the very first sample.
TEST(AdaptiveThermalForecasterTests, ASampleWithoutTemperatureHidesForecastsAndRestartsPairing) {
    ManualMonotonicClock clock(10 * nanosecondsPerSecond);
    AdaptiveThermalForecaster forecaster(AdaptiveThermalForecaster::Configuration::agentDefaults(),
                                         snapshotWith(Snapshot::defaultCoefficients, 40, 1, 2));
    forecaster.observe(hostSample(clock, 70.0), 0);
    EXPECT_EQ(forecaster.forecast(horizons)[0].quality, MeasurementQuality::estimated);

    clock.advance(Duration::seconds(2));
    // Readings outside −20...130 °C or not finite are no temperature either.
    HostSample blind = sample(clock, std::vector<std::optional<double>>{std::nullopt, 131.0, -21.0, nan});
    forecaster.observe(blind, 0);
    // A sample with no usable temperature clears the latest feature, the previous feature and the
    // previous timestamp, so nothing is left to roll out from or pair with.
    EXPECT_FALSE(forecaster.latestFeature());
    EXPECT_FALSE(forecaster.previousFeature());
    EXPECT_FALSE(forecaster.previousTimestamp());
    for (const auto& forecast : forecaster.forecast(horizons)) {
        EXPECT_EQ(forecast.quality, MeasurementQuality::unavailable);
    }

    clock.advance(Duration::seconds(2));
    // With no previous sample left, this one only becomes the latest and previous feature, so the
    // count stays at 40.
    forecaster.observe(hostSample(clock, 71.0), 0);
    EXPECT_EQ(forecaster.status().observationCount, 40) << "the sample after a gap only pairs";
    // A latest feature alone, with the count still at or above 30, is enough to forecast again.
    EXPECT_EQ(forecaster.forecast(horizons)[0].quality, MeasurementQuality::estimated);
    clock.advance(Duration::seconds(2));
    forecaster.observe(hostSample(clock, 72.0), 0);
    EXPECT_EQ(forecaster.status().observationCount, 41);
}

// The gap bounds are inclusive: 0.5 s and 10 s update, while 0.4 s, 10 s plus 1 ns, zero and
// negative gaps do not.
TEST(AdaptiveThermalForecasterTests, UpdatesOnlyForGapsOfHalfASecondToTenSeconds) {
    const struct {
        const char* name;
        std::int64_t gapNanoseconds;
        bool updates;
    } cases[] = {
        {"0.4 s", 400'000'000, false},        {"0.5 s", 500'000'000, true},
        {"10 s", 10'000'000'000, true},       {"10 s and 1 ns", 10'000'000'001, false},
        {"11 s", 11'000'000'000, false},      {"the same instant", 0, false},
        {"backwards", -2'000'000'000, false},
    };
    for (const auto& row : cases) {
        const MonotonicInstant first(100 * nanosecondsPerSecond);
        // A negative gap cast to unsigned wraps, and the addition wraps back, so the backwards row
        // lands at 98 s.
        const MonotonicInstant second(first.rawValue() + static_cast<std::uint64_t>(row.gapNanoseconds));
        auto forecaster = freshForecaster();
        // A temporary clock supplies only the first instant; the second is then written into the
        // sample directly.
        HostSample host = hostSample(ManualMonotonicClock(first.rawValue()), 70.0);
        forecaster.observe(host, 0);
        host.timestamp = second;
        // The temperature is changed as well, so the check that follows shows the newest feature
        // replaced the old one even when no update happened.
        host.temperatures = {reading("T0", 74.0)};
        forecaster.observe(host, 0);
        EXPECT_EQ(forecaster.status().observationCount, row.updates ? 1 : 0) << row.name;
        // Whatever the gap, even backwards, the newest sample is the one the next sample pairs with.
        EXPECT_EQ(forecaster.previousTimestamp(), second) << row.name;
        // 74 °C normalises to (74 − 60) / 40 = 0.35.
        EXPECT_EQ((*forecaster.latestFeature())[0], (74.0 - 60) / 40) << row.name;
    }
}

// Feature layout: [0] normalised temperature, [1] CPU load in 0…1, [2] workload in 0…1, [3] mean
// position of the qualifying fans, [4] a constant 1; 70 °C gives 0.25 in every row.
TEST(AdaptiveThermalForecasterTests, FeaturesClampLoadWorkloadAndAverageTheFansThatQualify) {
    ManualMonotonicClock clock(0);
    const struct {
        const char* name;
        std::optional<double> cpu;
        double workload;
        std::vector<FanReading> fans;
        std::array<double, 4> expected;
    } cases[] = {
        {"nothing", std::nullopt, nan, {}, {0.25, 0, 0, 0}},
        {"out of range", 1.7, -3, {fan(7000, 1000, 6000)}, {0.25, 1, 0, 1}},
        {"negative load", -0.2, 2, {fan(500, 1000, 6000)}, {0.25, 0, 1, 0}},
        {"infinite load",
         infinity,
         0.4,
         {fan(3500, 1000, 6000), fan(2000, 1000, 2000)},
         {0.25, 0, 0.4, 0.75}},
        {"fans that do not qualify",
         0.5,
         0.5,
         {fan(3000, 1000, 1000), fan(std::nullopt, 1000, 6000), fan(3000, nan, 6000), fan(3000, 2000, 1000),
          fan(2000, 1000, 3000)},
         {0.25, 0.5, 0.5, 0.5}},
    };
    // Each row gets a fresh forecaster and a single observe, so the latest feature comes from that
    // one sample only.
    for (const auto& row : cases) {
        auto forecaster = freshForecaster();
        HostSample host = hostSample(clock, 70.0, row.cpu);
        // Replaces the fans outright, so only the row's fans take part in the average.
        host.fans = row.fans;
        forecaster.observe(host, row.workload);
        // The latest feature exists after one sample even though no update happened.
        const auto& feature = *forecaster.latestFeature();
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(feature[i], row.expected[i]) << row.name << " entry " << i;
        }
        // The last entry is the bias term and is 1 whatever the inputs.
        EXPECT_EQ(feature[4], 1.0);
    }
    // The normalised temperature stays within −2...1.75.
    auto forecaster = freshForecaster();
    // 130 °C gives (130 − 60) / 40 = 1.75 and −20 °C gives −2; the second observe shares the
    // instant, so it pairs nothing but still sets the latest feature.
    forecaster.observe(hostSample(clock, 130.0), 0);
    EXPECT_EQ((*forecaster.latestFeature())[0], 1.75);
    forecaster.observe(hostSample(clock, -20.0), 0);
    EXPECT_EQ((*forecaster.latestFeature())[0], -2.0);
}

// A model that only carries 0.9 of the normalised temperature over makes the number of roll-out steps
// visible in the median: 60 + 40 × x0 × 0.9^steps.
TEST(AdaptiveThermalForecasterTests, RollsOutOneStepPerSampleIntervalAndWidensTheBand) {
    // Each row sets the stored interval and mean error, then checks the reported horizon, the step
    // count and the band width.
    const struct {
        const char* name;
        double storedInterval;
        double meanAbsoluteError;
        std::int64_t horizon;
        std::int64_t reportedHorizon;
        int steps;
        double band;
    } cases[] = {
        {"30 s at 2 s", 2, 0, 30, 30, 15, 1.5 + 0.02 * 30},
        {"31 s at 2 s rounds steps up", 2, 0, 31, 31, 16, 1.5 + 0.02 * 31},
        {"30 s at 0.3 s stored as 0.5 s", 0.3, 0, 30, 30, 60, 1.5 + 0.02 * 30},
        {"30 s at 7 s", 7, 4, 30, 30, 5, 4 + 0.02 * 30},
        {"0 s", 2, 4, 0, 0, 0, 4},
        {"negative", 2, 0, -30, 0, 0, 1.5},
        {"beyond an hour", 2, 0, 5000, 3600, 1800, 20},
        {"an hour at the shortest interval", 0.5, 0, 3600, 3600, 7200, 20},
    };
    for (const auto& row : cases) {
        ManualMonotonicClock clock(0);
        AdaptiveThermalForecaster forecaster(
            AdaptiveThermalForecaster::Configuration::agentDefaults(),
            snapshotWith({0.9, 0, 0, 0, 0}, 30, row.meanAbsoluteError, row.storedInterval));
        // 83.7 °C is x0 = 0.5925, and the CPU, workload and fan values play no part here.
        forecaster.observe(hostSample(clock, 83.7, 0.6, {3000}), 0.3);
        const std::int64_t horizon[] = {row.horizon};
        const ThermalForecast forecast = forecaster.forecast(horizon)[0];

        // Recomputes the median with the same multiplications in the same order, so the exact
        // comparison on the next line holds.
        double x = (83.7 - 60) / 40;
        for (int step = 0; step < row.steps; ++step) {
            x = 0.9 * x;
        }
        EXPECT_EQ(forecast.horizonSeconds, row.reportedHorizon) << row.name;
        EXPECT_EQ(forecast.medianCelsius, x * 40 + 60) << row.name;
        // The band is compared with a tolerance because the expected value is itself computed in
        // double.
        EXPECT_NEAR(*forecast.upperCelsius - *forecast.medianCelsius, row.band, 1e-12) << row.name;
    }
}

// With 1.02 on the temperature and large input coefficients, the state climbs from 128 °C at load
// 1 and workload 1 (1.02 × 1.7 + 0.5 + 0.5 + 0.3 ≈ 3.03 after one step), yet both outputs come out
// at 130.
TEST(AdaptiveThermalForecasterTests, TheUpperBoundStopsAt130Degrees) {
    ManualMonotonicClock clock(0);
    AdaptiveThermalForecaster forecaster(AdaptiveThermalForecaster::Configuration::agentDefaults(),
                                         snapshotWith({1.02, 0.5, 0.5, 0, 0.3}, 30, 10, 2));
    forecaster.observe(hostSample(clock, 128.0, 1.0), 1.0);
    for (const auto& forecast : forecaster.forecast(horizons)) {
        EXPECT_EQ(forecast.medianCelsius, 130.0);
        EXPECT_EQ(forecast.upperCelsius, 130.0);
    }
}

// Qualification needs at least 1800 updates and a mean error of at most 3 °C; 1799 updates fails
// and so does an error of 3.01, each by a single margin.
TEST(AdaptiveThermalForecasterTests, QualifiesAfterEnoughUpdatesWithASmallError) {
    const struct {
        std::int64_t count;
        double meanAbsoluteError;
        AdaptiveThermalCalibrationState state;
    } cases[] = {
        {1800, 3.0, AdaptiveThermalCalibrationState::shadowQualified},
        {1799, 0.5, AdaptiveThermalCalibrationState::learning},
        {1800, 3.01, AdaptiveThermalCalibrationState::learning},
        {10'000'000, 0, AdaptiveThermalCalibrationState::shadowQualified},
    };
    for (const auto& row : cases) {
        // The status comes straight from the loaded snapshot without any observe, and a count of
        // ten million is reported back unchanged.
        const AdaptiveThermalForecaster forecaster(
            AdaptiveThermalForecaster::Configuration::agentDefaults(),
            snapshotWith(Snapshot::defaultCoefficients, row.count, row.meanAbsoluteError, 2));
        const auto status = forecaster.status();
        EXPECT_EQ(status.observationCount, row.count);
        EXPECT_EQ(status.meanAbsoluteErrorCelsius, row.meanAbsoluteError);
        EXPECT_EQ(status.calibrationState, row.state) << row.count << " " << row.meanAbsoluteError;
    }
    // rawValue gives the state's name as text.
    EXPECT_EQ(rawValue(AdaptiveThermalCalibrationState::shadowQualified), "shadowQualified");
    EXPECT_EQ(rawValue(AdaptiveThermalCalibrationState::learning), "learning");
}

// Starts at 298 updates: the first observe only pairs, the second gives 299, still not due, and
// the third gives 300, which is due.
TEST(AdaptiveThermalForecasterTests, TheModelIsDueForSavingEveryThreeHundredUpdates) {
    ManualMonotonicClock clock(0);
    AdaptiveThermalForecaster forecaster(AdaptiveThermalForecaster::Configuration::agentDefaults(),
                                         snapshotWith(Snapshot::defaultCoefficients, 298, 1, 2));
    // A model with no updates is not due for saving.
    EXPECT_FALSE(freshForecaster().isModelSaveDue());
    forecaster.observe(hostSample(clock, 70.0), 0);
    clock.advance(Duration::seconds(2));
    forecaster.observe(hostSample(clock, 70.0), 0);
    EXPECT_FALSE(forecaster.isModelSaveDue());
    clock.advance(Duration::seconds(2));
    forecaster.observe(hostSample(clock, 70.0), 0);
    EXPECT_EQ(forecaster.status().observationCount, 300);
    EXPECT_TRUE(forecaster.isModelSaveDue());
}

// Out-of-range values are replaced: a non-finite λ becomes 0.995 and λ is held within 0.9…1; the
// forecast minimum is raised to at least 1; the qualification minimum is raised to at least the
// forecast minimum (20 becomes 50); the error limit is held within 0.1…20, and infinity becomes 3.
TEST(AdaptiveThermalForecasterTests, ConfigurationIsBroughtWithinItsRanges) {
    const struct {
        double lambda;
        std::int64_t forecastMinimum, qualificationMinimum;
        double limit;
        double expectedLambda;
        std::int64_t expectedForecastMinimum, expectedQualificationMinimum;
        double expectedLimit;
    } cases[] = {
        {0.995, 30, 1800, 3, 0.995, 30, 1800, 3},
        {nan, 0, -5, infinity, 0.995, 1, 1, 3},
        {0.5, 50, 20, 0.01, 0.9, 50, 50, 0.1},
        {1.5, -3, 10, 25, 1.0, 1, 10, 20},
    };
    for (const auto& row : cases) {
        const AdaptiveThermalForecaster::Configuration configuration(row.lambda, row.forecastMinimum,
                                                                     row.qualificationMinimum, row.limit);
        EXPECT_EQ(configuration.forgettingFactor, row.expectedLambda);
        EXPECT_EQ(configuration.minimumForecastObservations, row.expectedForecastMinimum);
        EXPECT_EQ(configuration.minimumQualificationObservations, row.expectedQualificationMinimum);
        EXPECT_EQ(configuration.qualificationMAECelsius, row.expectedLimit);
    }
}

// A first-order plant in normalised temperature, x' = a·x + b·load + c·workload + d·fan + e, driven by
// varying inputs every 2 s. Its coefficients lie inside the model's ranges, so the model should find them
// (the temperature and the bias barely differ in direction, so those two take the longest).
struct Plant {
    // The true coefficients, in the feature's order: temperature, load, workload, fan and bias.
    static constexpr std::array<double, 5> theta{0.85, 0.12, 0.06, -0.08, 0.03};
    double x = 0;

    // Inverts the normalisation, so x = 0 is 60 °C.
    double celsius() const { return x * 40 + 60; }
    void step(double load, double workload, double fanPosition) {
        // One 2 s step of the plant, the same linear form the model fits.
        x = theta[0] * x + theta[1] * load + theta[2] * workload + theta[3] * fanPosition + theta[4];
    }
};

// A small deterministic generator so the excitation is the same on every run.
struct Inputs {
    // The seed only has to be non-zero for the shift-xor sequence never to collapse to 0.
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    double next() {
        // Three shift-and-xor steps advance the state.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The high 53 bits divided by 2^53 give a double in [0, 1).
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

TEST(AdaptiveThermalForecasterTests, LearnsAFirstOrderPlantAndItsBandHoldsTheTruth) {
    ManualMonotonicClock clock(1000 * nanosecondsPerSecond);
    auto forecaster = freshForecaster();
    Plant plant;
    Inputs inputs;
    double load = 0, workload = 0, fanPosition = 0;
    // 1200 samples give 1199 updates, because the first only pairs.
    for (int pass = 0; pass < 1200; ++pass) {
        // The sample carries the temperature reached and the inputs that act until the next sample.
        load = inputs.next();
        workload = inputs.next() * 0.8;
        fanPosition = inputs.next();
        // 1000 + 5000 × p rpm maps back to fan position p under the 1000…6000 limits.
        forecaster.observe(hostSample(clock, plant.celsius(), load, {1000 + 5000 * fanPosition}), workload);
        plant.step(load, workload, fanPosition);
        clock.advance(Duration::seconds(2));
    }
    const auto& learned = forecaster.snapshot().coefficients();
    for (std::size_t i = 0; i < Plant::theta.size(); ++i) {
        // Each coefficient must match to within 1e-4 after 1199 noise-free updates.
        EXPECT_NEAR(learned[i], Plant::theta[i], 1e-4) << "coefficient " << i;
    }
    EXPECT_EQ(forecaster.status().observationCount, 1199);
    EXPECT_NEAR(forecaster.snapshot().sampleIntervalSeconds(), 2.0, 1e-12);

    // Hold the inputs: the forecasts must bracket where the plant actually goes.
    const double heldLoad = 0.9, heldWorkload = 0.5, heldFan = 0.2;
    // This sample is 2 s after the last one and carries the held inputs, so it is both the last
    // update and the start of the roll-out.
    forecaster.observe(hostSample(clock, plant.celsius(), heldLoad, {1000 + 5000 * heldFan}), heldWorkload);
    const auto forecasts = forecaster.forecast(horizons);
    // The copy runs forward with the held inputs without touching the plant the model learned
    // from.
    Plant future = plant;
    int step = 0;
    for (const auto& forecast : forecasts) {
        // The step counter carries over from horizon to horizon, so the copy advances 15 steps,
        // then 15 more, then 15 more, matching 30, 60 and 90 s.
        while (step < forecast.horizonSeconds / 2) {
            future.step(heldLoad, heldWorkload, heldFan);
            ++step;
        }
        ASSERT_EQ(forecast.quality, MeasurementQuality::estimated);
        const double band = *forecast.upperCelsius - *forecast.medianCelsius;
        EXPECT_NEAR(*forecast.medianCelsius, future.celsius(), 0.05) << forecast.horizonSeconds;
        // The truth lies within one band of the median on either side, as well as under the upper
        // value.
        EXPECT_LE(std::fabs(future.celsius() - *forecast.medianCelsius), band) << forecast.horizonSeconds;
        EXPECT_LE(future.celsius(), *forecast.upperCelsius);
    }
}

// Checks a snapshot against its stored bounds: finite coefficients within their per-index ranges,
// finite covariance entries of magnitude within the limit, diagonals at or above the floor, and a
// mean error within 0…100.
void expectWithinTheModelsBounds(const Snapshot& model, const char* when) {
    for (std::size_t i = 0; i < Snapshot::coefficientCount; ++i) {
        EXPECT_TRUE(std::isfinite(model.coefficients()[i])) << when;
        EXPECT_GE(model.coefficients()[i], Snapshot::lowestCoefficients[i]) << when;
        EXPECT_LE(model.coefficients()[i], Snapshot::highestCoefficients[i]) << when;
    }
    for (std::size_t i = 0; i < Snapshot::covarianceCount; ++i) {
        const double entry = model.covariance()[i];
        EXPECT_TRUE(std::isfinite(entry)) << when;
        EXPECT_LE(std::fabs(entry), Snapshot::covarianceLimit) << when;
        // In the row-major 5 × 5 covariance, indices 0, 6, 12, 18 and 24 are the diagonal.
        if (i % 6 == 0) {
            EXPECT_GE(entry, Snapshot::smallestCovarianceDiagonal) << when;
        }
    }
    EXPECT_TRUE(std::isfinite(model.meanAbsoluteErrorCelsius())) << when;
    EXPECT_GE(model.meanAbsoluteErrorCelsius(), 0) << when;
    EXPECT_LE(model.meanAbsoluteErrorCelsius(), 100) << when;
}

// With forgetting and nothing that varies, the covariance of the unexcited directions grows by 1/λ every
// update. It stays bounded by a fresh model's uncertainty, so it never reaches the entry limit, never
// loses its definiteness and never stops the learner.
TEST(AdaptiveThermalForecasterTests, ALongConstantSeriesKeepsTheCovarianceBoundedAndTheLearnerUpdating) {
    ManualMonotonicClock clock(0);
    auto forecaster = freshForecaster();
    for (int pass = 0; pass < 20'000; ++pass) {
        // Every input is constant, so only the bias and temperature directions are ever excited.
        forecaster.observe(hostSample(clock, 72.5, 0.35, {2500}), 0.1);
        clock.advance(Duration::seconds(2));
        // Checked every 1000 passes (at 999, 1999 and so on) to keep 20,000 passes fast.
        if (pass % 1000 == 999) {
            expectWithinTheModelsBounds(forecaster.snapshot(), "during the series");
            double trace = 0;
            for (std::size_t i = 0; i < Snapshot::coefficientCount; ++i) {
                trace += forecaster.snapshot().covariance()[i * 6];
            }
            // The trace may not exceed 250, with a relative slack of 1e-12 for rounding.
            EXPECT_LE(trace, 250 * (1 + 1e-12)) << pass;
            const auto forecasts = forecaster.forecast(horizons);
            for (const auto& forecast : forecasts) {
                ASSERT_TRUE(forecast.medianCelsius && forecast.upperCelsius);
                EXPECT_TRUE(std::isfinite(*forecast.medianCelsius) && std::isfinite(*forecast.upperCelsius));
                EXPECT_GE(*forecast.upperCelsius, *forecast.medianCelsius);
            }
        }
    }
    // 20,000 samples 2 s apart give 19,999 updates, so not one was rejected.
    EXPECT_EQ(forecaster.status().observationCount, 19'999) << "no update was skipped";
    // The covariance was never started afresh.
    EXPECT_EQ(forecaster.covarianceResetCount(), 0);
    expectWithinTheModelsBounds(forecaster.snapshot(), "at the end");
    // The constant temperature is what it predicts.
    EXPECT_NEAR(*forecaster.forecast(horizons)[0].medianCelsius, 72.5, 0.01);
}

// A first-order plant in °C that settles at 40 + 30 × load with a 60 s time constant, read with ±0.05 °C
// of noise: 5,000 passes at a steady 60 °C, then a step of the load. The model must follow the step
// within what the plant can reach, and learn on every pass.
TEST(AdaptiveThermalForecasterTests, AStepAfterALongSteadyStretchStaysWithinWhatThePlantCanReach) {
    // Each row steps the load once and bounds the median by the plant's range between the old and
    // new equilibria.
    const struct {
        const char* name;
        double loadAfter;
        double coolest, hottest;
    } cases[] = {
        {"a step down to 40 °C", 0.0, 40, 60},
        {"a step up to 70 °C", 1.0, 60, 70},
    };
    for (const auto& row : cases) {
        ManualMonotonicClock clock(0);
        auto forecaster = freshForecaster();
        Inputs noise;
        double celsius = 60;
        // Load 2/3 settles at 40 + 30 × 2/3 = 60 °C, so the series starts at equilibrium.
        const double steadyLoad = 2.0 / 3.0;
        // The fraction of the remaining distance covered in 2 s with a 60 s time constant: 1 −
        // e^(−1/30), about 0.0328.
        const double settling = 1 - std::exp(-2.0 / 60);
        // The horizons are 90 s and 600 s, the second long enough for a roll-out to show drift
        // well away from the plant's range.
        const std::int64_t longHorizon[] = {90, 600};
        for (int pass = 0; pass < 5300; ++pass) {
            const double load = pass < 5000 ? steadyLoad : row.loadAfter;
            celsius += (40 + 30 * load - celsius) * settling;
            // Uniform noise of ±0.05 °C drawn from the same generator.
            const double measured = celsius + (noise.next() - 0.5) * 0.1;
            // The count before this observe, used to check that exactly one update happened.
            const auto before = forecaster.status().observationCount;
            forecaster.observe(hostSample(clock, measured, load, {3000}), 0.3);
            clock.advance(Duration::seconds(2));
            // The first pass only pairs, so there is no update to check.
            if (pass == 0) {
                continue;
            }
            ASSERT_EQ(forecaster.status().observationCount, before + 1) << row.name << " pass " << pass;
            // Forecasts are checked only from the step onwards, pass 5000 to 5299.
            if (pass < 5000) {
                continue;
            }
            for (const auto& forecast : forecaster.forecast(longHorizon)) {
                ASSERT_TRUE(forecast.medianCelsius && forecast.upperCelsius) << row.name;
                // The median may stray at most 3 °C outside the reachable range, and the upper
                // value must stay below 25 °C above the hottest reachable temperature.
                EXPECT_GE(*forecast.medianCelsius, row.coolest - 3) << row.name << " pass " << pass;
                EXPECT_LE(*forecast.medianCelsius, row.hottest + 3) << row.name << " pass " << pass;
                EXPECT_LT(*forecast.upperCelsius, row.hottest + 25) << row.name << " pass " << pass;
            }
        }
        EXPECT_EQ(forecaster.covarianceResetCount(), 0) << row.name;
    }
}

// A model kept before the covariance was bounded: entries clamped at the limit, no longer definite, so no
// update could pass the denominator check. The first update starts the covariance afresh and learns.
TEST(AdaptiveThermalForecasterTests, ACovarianceThatLostItsDefinitenessStartsAfresh) {
    // Every entry is set at minus the limit, and then the diagonal is overwritten with the floor.
    Snapshot::Covariance broken{};
    broken.fill(-Snapshot::covarianceLimit);
    for (std::size_t i = 0; i < Snapshot::coefficientCount; ++i) {
        broken[i * 6] = Snapshot::smallestCovarianceDiagonal;
    }
    AdaptiveThermalForecaster forecaster(AdaptiveThermalForecaster::Configuration::agentDefaults(),
                                         Snapshot(1, Snapshot::defaultCoefficients, broken, 2000, 0.5, 2));
    ManualMonotonicClock clock(0);
    // Three samples 2 s apart: one pairing and two updates, taking the count from 2000 to 2002.
    for (int pass = 0; pass < 3; ++pass) {
        forecaster.observe(hostSample(clock, 60.0 + pass, 0.5, {3000}), 0.2);
        clock.advance(Duration::seconds(2));
    }
    EXPECT_EQ(forecaster.status().observationCount, 2002);
    EXPECT_EQ(forecaster.covarianceResetCount(), 1) << "once, then it stays definite";
    // After the fresh start the whole snapshot is back within its bounds.
    expectWithinTheModelsBounds(forecaster.snapshot(), "after the reset");
}

// At the count cap each new error still weighs 1/(n + 1): a constant error keeps the mean where it is,
// where weighing it 1/n would raise the mean by error/n on every update. The model barely moves (its
// covariance starts at the floor), so every update makes almost the same, slowly shrinking error.
TEST(AdaptiveThermalForecasterTests, AtTheCountCapTheMeanErrorHoldsOnAConstantError) {
    // Floor-value diagonal and zero off-diagonal, so each update moves the coefficients very
    // little.
    Snapshot::Covariance smallest{};
    for (std::size_t i = 0; i < Snapshot::coefficientCount; ++i) {
        smallest[i * 6] = Snapshot::smallestCovarianceDiagonal;
    }
    // At 80 °C and no load the default model predicts 0.98 × 0.5, 0.01 short of the steady 0.5: 0.4 °C.
    const double error = (0.5 - 0.98 * 0.5) * 40;
    AdaptiveThermalForecaster forecaster(
        AdaptiveThermalForecaster::Configuration::agentDefaults(),
        Snapshot(1, Snapshot::defaultCoefficients, smallest, Snapshot::maximumObservationCount, error, 2));
    ManualMonotonicClock clock(0);
    // 1001 samples give 1000 updates, all at the cap.
    for (int pass = 0; pass < 1001; ++pass) {
        forecaster.observe(hostSample(clock, 80.0, 0.0), 0);
        clock.advance(Duration::seconds(2));
    }
    EXPECT_EQ(forecaster.status().observationCount, Snapshot::maximumObservationCount);
    const double mean = forecaster.status().meanAbsoluteErrorCelsius;
    EXPECT_LE(mean, error + 1e-12) << "1,000 updates at 1/n would have added 4e-5 °C";
    // The lower bound allows the slowly shrinking error to pull the mean down by under 1e-6 °C.
    EXPECT_GT(mean, error - 1e-6);
}

} // namespace
} // namespace orvella::adaptive_thermal_forecaster_tests
