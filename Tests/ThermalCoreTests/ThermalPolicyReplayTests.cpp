// Replaying a mode's policy over recorded frames, and scoring a run.
#include "AnalyticsFixtures.hpp"

#include <ThermalCore/ThermalPolicyReplay.hpp>
#include <ThermalCore/ThermalReplayMetricEvaluator.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::thermal_policy_replay_tests {
namespace {

using namespace analytics_testing;
using Codes = std::vector<std::string>;

// NaN and infinity probe how decisions and metrics treat non-finite demands, times and thresholds.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// One replay with the agent's default comfort settings serves every policy test; only the mode and
// frames change per run.
const ThermalPolicyReplay replay{PolicySimulator{}, CoolingComfortConfiguration::agentDefaults()};

// Frames 2 s apart with the given temperatures, no heat debt, forecast or floor.
std::vector<ThermalReplayFrame> frames(const std::vector<std::optional<double>>& celsius,
                                       ProductThermalState state = ProductThermalState::nominal) {
    std::vector<ThermalReplayFrame> list;
    for (std::size_t i = 0; i < celsius.size(); ++i) {
        // Frames start at 100 s and step by 2 s; tests that need other gaps overwrite observedAt.
        list.push_back(ThermalReplayFrame{
            .observedAt = MonotonicInstant((100 + 2 * i) * nanosecondsPerSecond),
            .temperatureCelsius = celsius[i],
            .heatDebt = 0,
            .forecastUpperCelsius = std::nullopt,
            .recurrenceFloor = 0,
            .thermalState = state,
        });
    }
    return list;
}

TEST(ThermalPolicyReplayTests, EngagesAtOnceOnATemperatureDemandAndRampsDown) {
    // 82 °C is hot enough to bypass the engagement rule, so the very first frame takes control at
    // demand 0.5.
    const auto decisions = replay.run(CoolingMode::balanced, frames({82.0, 70.0}));
    ASSERT_EQ(decisions.size(), 2u);
    EXPECT_EQ(decisions[0],
              ThermalReplayDecision(MonotonicInstant(100 * nanosecondsPerSecond), 0.5, true,
                                    {"temperature_profile", "deterministic_temperature_bypass"}));
    EXPECT_EQ(decisions[1].observedAt(), MonotonicInstant(102 * nanosecondsPerSecond));
    // At 70 °C the profile asks less, but the minimum hold keeps control and the ramp lets demand
    // fall only from 0.5 to 0.42 over the 2 s step.
    EXPECT_DOUBLE_EQ(decisions[1].normalizedDemand(), 0.42);
    EXPECT_TRUE(decisions[1].applicationControlled());
    EXPECT_EQ(decisions[1].reasonCodes(),
              (Codes{"temperature_profile", "comfort_minimum_hold", "comfort_down_ramp"}));
}

TEST(ThermalPolicyReplayTests, EngagesOnOtherTermsOnlyAtTheEntryDemandAndReleasesAfterTheHold) {
    auto list = frames({60.0, 60.0, 60.0, 60.0});
    // A floor under the entry demand does not engage; a heat-debt term above it does.
    list[0].recurrenceFloor = 0.05;
    list[1].heatDebt = 0.5;
    // Nothing is asked any more: the demand ramps down, and 32 s after engaging the controller lets go.
    list[2].observedAt = MonotonicInstant(104 * nanosecondsPerSecond);
    list[3].observedAt = MonotonicInstant(134 * nanosecondsPerSecond);
    const auto decisions = replay.run(CoolingMode::balanced, list);
    // The 0.05 floor is the only term and lies below the entry demand, so demand stays 0 and
    // control is not taken.
    EXPECT_EQ(decisions[0].reasonCodes(), (Codes{"temperature_profile", "recurring_workload_floor",
                                                 "comfort_below_engagement_threshold"}));
    EXPECT_FALSE(decisions[0].applicationControlled());
    EXPECT_EQ(decisions[0].normalizedDemand(), 0);
    EXPECT_EQ(decisions[1].reasonCodes(), (Codes{"temperature_profile", "heat_debt", "comfort_engagement"}));
    // Heat debt 0.5 yields demand 0.2, which clears the entry demand, so control starts here.
    EXPECT_DOUBLE_EQ(decisions[1].normalizedDemand(), 0.2);
    EXPECT_TRUE(decisions[2].applicationControlled());
    EXPECT_EQ(decisions[2].reasonCodes(),
              (Codes{"temperature_profile", "comfort_minimum_hold", "comfort_down_ramp"}));
    // With no term asking for cooling, the release dwell is complete at 134 s and demand drops to
    // 0.
    EXPECT_EQ(decisions[3], ThermalReplayDecision(list[3].observedAt, 0, false,
                                                  {"temperature_profile", "comfort_release_dwell_complete"}));
}

TEST(ThermalPolicyReplayTests, MacOSKeepsControlUnderThermalPressureWithoutTemperatureAndForAppleSystem) {
    for (const CoolingMode mode : allCoolingModes) {
        // 95 °C nominal, 95 °C under serious pressure, 75 °C, a frame without temperature but with
        // full heat debt, and 95 °C under critical pressure.
        auto list = frames({95.0, 95.0, 75.0, std::nullopt, 95.0});
        list[1].thermalState = ProductThermalState::serious;
        list[3].heatDebt = 1;
        list[4].thermalState = ProductThermalState::critical;
        const auto decisions = replay.run(mode, list);
        ASSERT_EQ(decisions.size(), 5u);
        for (const auto& decision : decisions) {
            // Whatever the mode, a frame the app does not control must carry zero demand.
            if (!decision.applicationControlled()) {
                EXPECT_EQ(decision.normalizedDemand(), 0) << rawValue(mode);
            }
        }
        // appleSystem never takes control, so every frame gives the single apple_system_control
        // reason.
        if (mode == CoolingMode::appleSystem) {
            for (const auto& decision : decisions) {
                EXPECT_EQ(decision.reasonCodes(), Codes{"apple_system_control"});
                EXPECT_FALSE(decision.applicationControlled());
            }
            continue;
        }
        EXPECT_TRUE(decisions[0].applicationControlled()) << rawValue(mode);
        // Serious pressure hands control back to the system at once, overriding the 95 °C reading.
        EXPECT_EQ(decisions[1].reasonCodes(), Codes{"os_thermal_pressure_restore"}) << rawValue(mode);
        EXPECT_FALSE(decisions[1].applicationControlled());
        // The pressure cleared the controller: 75 °C is too cool for calm to engage again, and the other
        // modes engage afresh rather than ramp down from 95 °C.
        if (mode == CoolingMode::calm) {
            EXPECT_EQ(decisions[2].reasonCodes(),
                      (Codes{"temperature_profile", "comfort_below_engagement_threshold"}));
        } else {
            EXPECT_EQ(decisions[2].reasonCodes().back(), "deterministic_temperature_bypass")
                << rawValue(mode);
        }
        // A missing temperature releases control even with heat debt 1, and the code is listed
        // twice.
        EXPECT_EQ(decisions[3].reasonCodes(),
                  (Codes{"required_temperature_unavailable", "required_temperature_unavailable"}));
        EXPECT_FALSE(decisions[3].applicationControlled());
        // Critical pressure restores system control just as serious did.
        EXPECT_EQ(decisions[4].reasonCodes(), Codes{"os_thermal_pressure_restore"});
    }
}

TEST(ThermalPolicyReplayTests, DecisionsAreBoundedWhenMade) {
    // NaN and infinity become 0, 1.2 is cut to 1 and −0.2 raised to 0.
    EXPECT_EQ(ThermalReplayDecision(MonotonicInstant(0), nan, true, {}).normalizedDemand(), 0);
    EXPECT_EQ(ThermalReplayDecision(MonotonicInstant(0), infinity, true, {}).normalizedDemand(), 0);
    EXPECT_EQ(ThermalReplayDecision(MonotonicInstant(0), 1.2, true, {}).normalizedDemand(), 1);
    EXPECT_EQ(ThermalReplayDecision(MonotonicInstant(0), -0.2, true, {}).normalizedDemand(), 0);
    // Twenty reason codes are cut down to 16.
    EXPECT_EQ(ThermalReplayDecision(MonotonicInstant(0), 0.5, true, Codes(20, "x")).reasonCodes().size(),
              16u);
    // No frames give no decisions.
    EXPECT_TRUE(replay.run(CoolingMode::balanced, {}).empty());
}

ThermalReplayMetricPoint point(double seconds, std::optional<double> celsius, double demand = 0,
                               bool controlled = false) {
    // Fields in aggregate order: time in seconds, temperature, demand, whether the app controls.
    return ThermalReplayMetricPoint{seconds, celsius, demand, controlled};
}

TEST(ThermalReplayMetricEvaluatorTests, IntegratesDegreeSecondsAboveTheTarget) {
    const ThermalReplayMetricEvaluator evaluator;
    const std::vector<ThermalReplayMetricPoint> points{point(0, 85), point(10, 95), point(20, 85)};
    // Target 90 °C, material-change threshold 0.05.
    const auto metrics = evaluator.evaluate(points, 90, 0.05);
    // Each pair adds its duration times the mean of the two excesses over the target, each clipped
    // at 0: (0 + 5)/2 × 10 = 25 per 10 s segment, 50 in all, not the 25 the crossing line alone
    // would cover.
    EXPECT_EQ(metrics.degreeSecondsAboveTarget, 50);
    EXPECT_EQ(metrics.peakTemperatureCelsius, 95);

    // Out of order they are taken in time order; a pair at the same instant adds nothing, and neither
    // does a pair with a temperature that is missing or not credible.
    const std::vector<ThermalReplayMetricPoint> shuffled{
        point(20, 85),           point(0, 85),  point(10, 95), point(10, 99), point(30, 131),
        point(40, std::nullopt), point(50, 100)};
    // The two points at 10 s keep their given order, so 95 pairs with 0 s and 99 with 20 s; 131 °C
    // and the missing reading are not credible, so pairs touching them add nothing and the peak
    // stays 100.
    const auto reordered = evaluator.evaluate(shuffled, 90, 0.05);
    // 0→10 at 85/95: 25; 10→10: 0; 10→20 at 99/85: 10 × 9 / 2 = 45; then nothing.
    EXPECT_EQ(reordered.degreeSecondsAboveTarget, 70);
    EXPECT_EQ(reordered.peakTemperatureCelsius, 100);

    // −25 °C and NaN are both outside the credible range, so there is no peak.
    EXPECT_EQ(evaluator.evaluate(std::vector{point(0, -25), point(5, nan)}, 90, 0).peakTemperatureCelsius,
              std::nullopt);
    EXPECT_EQ(evaluator.evaluate({}, 90, 0), ThermalReplayMetrics{});
    // A single point forms no pair: no degree-seconds, no demand step and no engagement, only the
    // peak.
    EXPECT_EQ(evaluator.evaluate(std::vector{point(0, 99, 1, true)}, 90, 0),
              (ThermalReplayMetrics{.peakTemperatureCelsius = 99}));
}

TEST(ThermalReplayMetricEvaluatorTests, CountsEngagementsMaterialChangesAndNoise) {
    const ThermalReplayMetricEvaluator evaluator;
    const std::vector<ThermalReplayMetricPoint> points{point(0, 70, 0, false), point(2, 70, 0.3, true),
                                                       point(4, 70, 0.32, false), point(6, 70, 0, true)};
    // Demands 0, 0.3, 0.32, 0 with control false, true, false, true.
    const auto metrics = evaluator.evaluate(points, 90, 0.05);
    // The noise proxy sums absolute demand steps: 0.3 + 0.02 + 0.32 = 0.64.
    EXPECT_DOUBLE_EQ(metrics.noiseProxy, 0.64);
    // Steps of 0.3 and 0.32 pass the 0.05 threshold; 0.02 does not.
    EXPECT_EQ(metrics.materialDemandChangeCount, 2);
    // Each change from uncontrolled to controlled counts, at 2 s and at 6 s.
    EXPECT_EQ(metrics.ownershipEngagementCount, 2);
    EXPECT_EQ(metrics.degreeSecondsAboveTarget, 0);
    // With a threshold of 0 or below every nonzero step counts; a NaN threshold counts none, and
    // at 0.5 no step is large enough.
    EXPECT_EQ(evaluator.evaluate(points, 90, 0).materialDemandChangeCount, 3);
    EXPECT_EQ(evaluator.evaluate(points, 90, -1).materialDemandChangeCount, 3);
    EXPECT_EQ(evaluator.evaluate(points, 90, nan).materialDemandChangeCount, 0);
    EXPECT_EQ(evaluator.evaluate(points, 90, 0.5).materialDemandChangeCount, 0);

    // Demands count as min(demand, 1) when finite and positive, otherwise as 0.
    const std::vector<ThermalReplayMetricPoint> odd{point(0, 70, 3), point(1, 70, nan), point(2, 70, -0.5),
                                                    point(3, 70, infinity), point(4, 70, 0.25)};
    // The sequence counts as 1, 0, 0, 0, 0.25, whose steps are 1 and 0.25.
    EXPECT_DOUBLE_EQ(evaluator.evaluate(odd, 90, 0.05).noiseProxy, 1 + 0.25);
}

TEST(ThermalReplayMetricEvaluatorTests, PointsWithoutATimeComeLastAndBreakNothing) {
    const ThermalReplayMetricEvaluator evaluator;
    // Two points lack a time; they sort after the timed ones in their given order: 0 s, 10 s, then
    // 120 °C controlled, then 80 °C.
    const std::vector<ThermalReplayMetricPoint> points{point(nan, 120, 1, true), point(10, 95, 0, false),
                                                       point(nan, 80, 0, false), point(0, 85, 0, false)};
    const auto metrics = evaluator.evaluate(points, 90, 0.05);
    // Only 0→10 adds (25); pairs touching a NaN time add nothing.
    EXPECT_EQ(metrics.degreeSecondsAboveTarget, 25);
    // Untimed points still count toward the peak, so 120 wins.
    EXPECT_EQ(metrics.peakTemperatureCelsius, 120);
    // 0, 10, then the two without a time in their given order.
    EXPECT_EQ(metrics.ownershipEngagementCount, 1);
    // Demands 0, 0, 1, 0 give two steps of 1.
    EXPECT_EQ(metrics.noiseProxy, 2);
}

} // namespace
} // namespace orvella::thermal_policy_replay_tests
