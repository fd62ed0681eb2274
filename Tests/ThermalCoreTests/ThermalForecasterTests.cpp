// The RC forecaster on short sample histories.
#include "AnalyticsFixtures.hpp"

#include <ThermalCore/ThermalForecaster.hpp>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::thermal_forecaster_tests {
namespace {

using namespace analytics_testing;

// Quiet NaN feeds the load and temperature cases that must be treated as missing.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Ambient 35 °C, time constant 180 s and a 55 °C rise at full load, so full load settles at 35 +
// 55 = 90 °C; every expected value below is worked from these three numbers.
const ThermalForecaster agentForecaster(ThermalForecaster::Configuration(35, 180, 55));

// Samples 2 s apart: the temperature of each, and the CPU load of all of them.
std::vector<HostSample> history(const std::vector<std::optional<double>>& celsius,
                                std::optional<double> load = 1.0) {
    ManualMonotonicClock clock(10'000 * nanosecondsPerSecond);
    std::vector<HostSample> samples;
    for (const auto& value : celsius) {
        samples.push_back(sample(clock, value, ProductThermalState::nominal, load));
        // Advancing after each push spaces the samples 2 s apart, which turns the 1 °C steps below
        // into 0.5 °C/s slopes.
        clock.advance(Duration::seconds(2));
    }
    return samples;
}

std::vector<ThermalForecast> forecast(const std::vector<HostSample>& samples,
                                      std::vector<std::int64_t> horizons = {30, 60, 90}) {
    // Defaults to 30, 60 and 90 s; one forecast comes back per horizon, in the given order.
    return agentForecaster.forecast(samples, horizons);
}

TEST(ThermalForecasterTests, ASteadySixtyDegreesAtFullLoadApproachesTheEquilibrium) {
    // Four flat readings give a slope of zero, so only the RC term moves the forecast.
    const auto forecasts = forecast(history({60.0, 60.0, 60.0, 60.0}));
    ASSERT_EQ(forecasts.size(), 3u);
    const ThermalForecast& minute = forecasts[1];
    EXPECT_EQ(minute.purpose, ForecastPurpose::displayOutcome);
    EXPECT_EQ(minute.horizonSeconds, 60);
    EXPECT_EQ(minute.quality, MeasurementQuality::estimated);
    EXPECT_EQ(minute.assumption, "Shadow RC model; current load held constant");
    // Start 60, equilibrium 90, t/τ = 60/180: 90 − 30·e^(−1/3) ≈ 90 − 21.5 = 68.5.
    const double median = 90 - 30 * std::exp(-1.0 / 3);
    EXPECT_NEAR(*minute.medianCelsius, median, 1e-12);
    EXPECT_NEAR(*minute.medianCelsius, 68.5, 0.01);
    // The upper bound sits 3.6 °C above the median at 60 s, against 1.5 °C at horizon 0 in the
    // clamping test.
    EXPECT_NEAR(*minute.upperCelsius - *minute.medianCelsius, 3.6, 1e-12);
    EXPECT_EQ(forecasts[0].horizonSeconds, 30);
    EXPECT_EQ(forecasts[2].horizonSeconds, 90);
    // Warming toward 90 °C, the 30 s median must lie below the 60 s one.
    EXPECT_LT(*forecasts[0].medianCelsius, *minute.medianCelsius);
}

TEST(ThermalForecasterTests, LoadIsTheLastSamplesShareWithinZeroAndOne) {
    const struct {
        std::optional<double> load;
        // Equilibrium is 35 + 55·load with load clamped to [0, 1]: missing, NaN and negative loads
        // count as 0, 0.5 gives 62.5 and 3.0 counts as 1, giving 90.
        double equilibrium;
    } cases[] = {{std::nullopt, 35}, {nan, 35}, {-0.5, 35}, {0.5, 62.5}, {3.0, 90}};
    for (const auto& row : cases) {
        const auto forecasts = forecast(history({50.0, 50.0, 50.0}, row.load), {3600});
        // At 3600 s the decay factor is e^(−3600/180) = e^(−20), so the 50 °C start barely shows.
        const double expected = row.equilibrium + (50 - row.equilibrium) * std::exp(-20.0);
        EXPECT_NEAR(*forecasts[0].medianCelsius, expected, 1e-9);
    }
}

TEST(ThermalForecasterTests, HorizonsAreClampedToAnHour) {
    // 0 stays 0, −30 becomes 0 and 7200 becomes 3600.
    const auto forecasts = forecast(history({60.0, 60.0, 60.0}), {0, -30, 7200});
    ASSERT_EQ(forecasts.size(), 3u);
    EXPECT_EQ(forecasts[0].horizonSeconds, 0);
    EXPECT_EQ(forecasts[0].medianCelsius, 60);
    // At horizon 0 the median is the newest reading and the upper bound adds 1.5 °C.
    EXPECT_EQ(forecasts[0].upperCelsius, 61.5);
    EXPECT_EQ(forecasts[1].horizonSeconds, 0);
    EXPECT_EQ(forecasts[1].medianCelsius, 60);
    EXPECT_EQ(forecasts[2].horizonSeconds, 3600);
    // The hour-long upper bound is cut to 130 °C.
    EXPECT_EQ(forecasts[2].upperCelsius, 130);
    EXPECT_TRUE(forecast(history({60.0, 60.0, 60.0}), {}).empty());
}

TEST(ThermalForecasterTests, TheSlopeAddsAtMostEightAndTakesAtMostFive) {
    // 1 °C per 2 s is clamped to 0.2 °C/s: at 60 s the term is 4.2, at 90 s 6.3, at 600 s capped at 8.
    std::vector<std::optional<double>> rising;
    std::vector<std::optional<double>> falling;
    for (int i = 0; i < 20; ++i) {
        rising.push_back(50.0 + i);
        falling.push_back(100.0 - i);
    }
    // Load 0 puts equilibrium at 35, so the RC part is base(69, t) from the newest reading of 69.
    const auto up = agentForecaster.forecast(history(rising, 0.0), std::array<std::int64_t, 3>{60, 90, 600});
    const auto base = [](double t0, double t) { return 35 + (t0 - 35) * std::exp(-t / 180); };
    // Slope term = clamped slope × horizon × 0.35: 0.2 × 60 × 0.35 = 4.2.
    EXPECT_NEAR(*up[0].medianCelsius, base(69, 60) + 0.2 * 60 * 0.35, 1e-9);
    EXPECT_NEAR(*up[1].medianCelsius, base(69, 90) + 0.2 * 90 * 0.35, 1e-9);
    // 0.2 × 600 × 0.35 = 42, held at the +8 cap.
    EXPECT_NEAR(*up[2].medianCelsius, base(69, 600) + 8, 1e-9);

    const auto down = agentForecaster.forecast(history(falling, 0.0), std::array<std::int64_t, 2>{60, 90});
    // Falling at 1 °C per 2 s clamps to −0.2 °C/s: −4.2 at 60 s; at 90 s −6.3 is held at −5.
    EXPECT_NEAR(*down[0].medianCelsius, base(81, 60) - 4.2, 1e-9);
    EXPECT_NEAR(*down[1].medianCelsius, base(81, 90) - 5, 1e-9);
}

TEST(ThermalForecasterTests, FitsTheSlopeOverTheNewestTwelveSamplesWithTemperatures) {
    // An old steep rise, then a flat run of twelve: the slope is 0.
    std::vector<std::optional<double>> celsius;
    for (int i = 0; i < 10; ++i) {
        celsius.push_back(40.0 + 2 * i);
    }
    for (int i = 0; i < 12; ++i) {
        celsius.push_back(70.0);
    }
    // The twelve newest readings are all 70, so the earlier 2 °C steps do not enter the fit and
    // the forecast is the pure decay from 70 toward 35.
    const auto flat = forecast(history(celsius, 0.0), {60});
    EXPECT_NEAR(*flat[0].medianCelsius, 35 + 35 * std::exp(-1.0 / 3), 1e-9);

    // Gaps without temperature leave fewer points; samples at one instant have no spread: slope 0.
    ManualMonotonicClock clock(0);
    // The clock is never advanced, so all three samples share one timestamp.
    const std::vector sameInstant{sample(clock, 50.0), sample(clock, 60.0), sample(clock, 70.0)};
    const auto still = agentForecaster.forecast(sameInstant, std::array<std::int64_t, 1>{60});
    // Same result as the flat run: newest 70, slope 0, and the expected value shows equilibrium
    // 35, so no load term applies.
    EXPECT_NEAR(*still[0].medianCelsius, 35 + 35 * std::exp(-1.0 / 3), 1e-9);
}

TEST(ThermalForecasterTests, WithoutEnoughTemperaturesEveryHorizonIsUnavailable) {
    const std::vector<std::vector<std::optional<double>>> histories{
        {},
        {60.0, 60.0},
        {60.0, 60.0, 60.0, std::nullopt},
        {60.0, std::nullopt, 60.0, std::nullopt, nan, 200.0},
    };
    // In the last history 200 °C cannot count as a reading: with it there would be three, the
    // newest included, which the closing check shows is enough.
    for (const auto& celsius : histories) {
        // 7200 and −5 come back as given here, not clamped as on the estimated path.
        const auto forecasts = forecast(history(celsius), {30, 7200, -5});
        ASSERT_EQ(forecasts.size(), 3u);
        EXPECT_EQ(forecasts[1].horizonSeconds, 7200);
        EXPECT_EQ(forecasts[2].horizonSeconds, -5);
        for (const auto& forecast : forecasts) {
            EXPECT_EQ(forecast.quality, MeasurementQuality::unavailable);
            EXPECT_FALSE(forecast.medianCelsius);
            EXPECT_FALSE(forecast.upperCelsius);
            EXPECT_EQ(forecast.assumption, "Insufficient temperature history");
        }
    }
    // Three temperatures anywhere in the history suffice when the newest has one.
    EXPECT_EQ(forecast(history({60.0, std::nullopt, 60.0, std::nullopt, 61.0}))[0].quality,
              MeasurementQuality::estimated);
}

TEST(ThermalForecasterTests, StaysWithinTheCredibleRange) {
    // Ambient 80, τ 30 s and a 150 °C rise give a full-load equilibrium of 230 °C, far above the
    // ceiling.
    const ThermalForecaster hot(ThermalForecaster::Configuration(80, 30, 150));
    const auto forecasts = hot.forecast(history({129.0, 129.5, 130.0}), std::array<std::int64_t, 2>{0, 600});
    // 130 plus the 1.5 °C margin at horizon 0 is cut to 130.
    EXPECT_EQ(forecasts[0].upperCelsius, 130);
    // After 600 s, twenty time constants, the median nears 230 and is cut to 130 as well.
    EXPECT_EQ(forecasts[1].medianCelsius, 130);
    EXPECT_EQ(forecasts[1].upperCelsius, 130);
}

TEST(ThermalForecasterTests, ValidatesItsConfiguration) {
    // NaN in every field falls back to 35, 180 and 55.
    EXPECT_EQ(ThermalForecaster::Configuration(nan, nan, nan), ThermalForecaster::Configuration(35, 180, 55));
    // Out-of-range values are clamped: ambient into −20…80, the time constant to no less than 30
    // s, and the rise into 0…150.
    const ThermalForecaster::Configuration bounded(-50, 5, 500);
    EXPECT_EQ(bounded.ambientBaselineCelsius, -20);
    EXPECT_EQ(bounded.timeConstantSeconds, 30);
    EXPECT_EQ(bounded.fullLoadRiseCelsius, 150);
    EXPECT_EQ(ThermalForecaster::Configuration(95, 200, -1), ThermalForecaster::Configuration(80, 200, 0));
}

} // namespace
} // namespace orvella::thermal_forecaster_tests
