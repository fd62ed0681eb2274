// The comfort controller's engagement, hold, down ramp, step and release.
#include "AnalyticsFixtures.hpp"

#include <ThermalCore/CoolingComfortController.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::cooling_comfort_controller_tests {
namespace {

using namespace analytics_testing;
using Codes = std::vector<std::string>;

// Non-finite values used to check how candidates, deterministic demands and configuration fields
// are brought into range.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Instants start 1000 s past the clock origin, so at(0) is nonzero; fractions are kept, e.g.
// at(29.9) is 1029.9e9 ns.
MonotonicInstant at(double seconds) {
    return MonotonicInstant(1'000 * nanosecondsPerSecond + static_cast<std::uint64_t>(seconds * 1e9));
}

// Builds an expected request; leaving codes empty means the decision must carry no reason codes.
CoolingComfortDecision request(double demand, Codes codes = {}) {
    return CoolingComfortDecision::request(demand, std::move(codes));
}

CoolingComfortDecision relinquish(CoolingComfortRelinquishReason reason) {
    return CoolingComfortDecision::relinquish(reason);
}

// gtest builds a fresh fixture per test, so each test starts from an unengaged controller. The
// expectations below match entry 0.1, exit 0.04, a 30 s hold, a fall of 0.04 per second and an
// epsilon of 0.015.
struct CoolingComfortControllerTests : ::testing::Test {
    CoolingComfortController controller{CoolingComfortConfiguration::agentDefaults()};

    // The controller's own argument order is candidate, deterministic demand, force, temperature
    // available, instant.
    CoolingComfortDecision evaluate(double candidate, double seconds, double deterministic = 0,
                                    bool force = false, bool temperature = true) {
        return controller.evaluate(candidate, deterministic, force, temperature, at(seconds));
    }
};

TEST_F(CoolingComfortControllerTests, IdleEngagesAtTheEntryDemandOrOnADeterministicDemand) {
    // 0.09 is below the 0.1 entry demand, so idle stays idle.
    EXPECT_EQ(evaluate(0.09, 0), relinquish(CoolingComfortRelinquishReason::belowEngagementThreshold));
    EXPECT_FALSE(controller.isEngaged());
    EXPECT_EQ(evaluate(0.1, 2), request(0.1, {"comfort_engagement"}));
    EXPECT_EQ(controller.engagedAt(), at(2));
    EXPECT_EQ(controller.lastDemand(), 0.1);

    controller.reset();
    // A deterministic demand of 0.2 engages even though the candidate 0.05 is under entry, and the
    // request carries the candidate, not the deterministic value.
    EXPECT_EQ(evaluate(0.05, 4, 0.2), request(0.05, {"deterministic_temperature_bypass"}));
    controller.reset();
    // A deterministic demand counts only when finite and above 0; a candidate is brought within 0...1.
    EXPECT_EQ(evaluate(0.05, 4, nan), relinquish(CoolingComfortRelinquishReason::belowEngagementThreshold));
    EXPECT_EQ(evaluate(0.05, 4, infinity),
              relinquish(CoolingComfortRelinquishReason::belowEngagementThreshold));
    // The NaN candidate becomes 0, but the finite deterministic demand still engages.
    EXPECT_EQ(evaluate(nan, 4, 0.3), request(0, {"deterministic_temperature_bypass"}));
    controller.reset();
    EXPECT_EQ(evaluate(4.0, 4), request(1, {"comfort_engagement"}));
}

// Each 2 s step may fall by at most 2 × 0.04: 0.5 → 0.42 → 0.34 → 0.26; at 8 s the ramp would
// reach 0.18, below the 0.2 candidate, so the candidate is returned without codes.
TEST_F(CoolingComfortControllerTests, TheDemandFallsAtMostAtTheDownRate) {
    ASSERT_EQ(evaluate(0.5, 0, 0.5), request(0.5, {"deterministic_temperature_bypass"}));
    const auto first = evaluate(0.2, 2);
    ASSERT_TRUE(first.requested());
    EXPECT_DOUBLE_EQ(first.requested()->demand, 0.42);
    EXPECT_EQ(first.requested()->reasonCodes, Codes{"comfort_down_ramp"});
    const auto second = evaluate(0.2, 4);
    EXPECT_DOUBLE_EQ(second.requested()->demand, 0.34);
    EXPECT_EQ(second.requested()->reasonCodes, Codes{"comfort_down_ramp"});
    // Once the ramp reaches the candidate it stops there.
    EXPECT_DOUBLE_EQ(evaluate(0.2, 6).requested()->demand, 0.26);
    EXPECT_EQ(evaluate(0.2, 8), request(0.2));
}

TEST_F(CoolingComfortControllerTests, SmallStepsAreHeldAndRisesPassAtOnce) {
    ASSERT_TRUE(evaluate(0.5, 0, 0.5).requested());
    // 0.51 differs from the held 0.5 by 0.01, under epsilon, so 0.5 is repeated; a rise to 0.9 has
    // no ramp and passes at once.
    EXPECT_EQ(evaluate(0.51, 2), request(0.5, {"comfort_epsilon"}));
    EXPECT_EQ(evaluate(0.9, 4), request(0.9));
    EXPECT_EQ(controller.lastDemand(), 0.9);
    // A fall smaller than epsilon after the ramp is held too.
    EXPECT_EQ(evaluate(0.89, 6), request(0.9, {"comfort_epsilon"}));
}

// At 10 s the candidate 0.03 is under exit, but only 10 of the 30 hold seconds have passed, so the
// ramp gives 0.5 − 0.4 = 0.1.
TEST_F(CoolingComfortControllerTests, ReleasesOnlyAfterTheMinimumHold) {
    ASSERT_TRUE(evaluate(0.5, 0, 0.5).requested());
    const auto held = evaluate(0.03, 10);
    ASSERT_TRUE(held.requested());
    EXPECT_DOUBLE_EQ(held.requested()->demand, 0.5 - 10 * 0.04);
    EXPECT_EQ(held.requested()->reasonCodes, (Codes{"comfort_minimum_hold", "comfort_down_ramp"}));
    // By 20 s the ramp has reached the candidate; the hold still applies.
    EXPECT_EQ(evaluate(0.03, 20), request(0.03, {"comfort_minimum_hold"}));
    // 0.04 differs from 0.03 by 0.01, under epsilon, so 0.03 is held; at 30 s the hold has run out
    // and 0.03 is under exit, so the controller releases and clears its last time and demand.
    EXPECT_EQ(evaluate(0.04, 29.9), request(0.03, {"comfort_minimum_hold", "comfort_epsilon"}));
    EXPECT_EQ(evaluate(0.03, 30), relinquish(CoolingComfortRelinquishReason::belowReleaseThreshold));
    EXPECT_FALSE(controller.isEngaged());
    EXPECT_FALSE(controller.lastEvaluatedAt());
    EXPECT_EQ(controller.lastDemand(), 0);
    // Idle again: a small candidate does not engage.
    EXPECT_EQ(evaluate(0.05, 32), relinquish(CoolingComfortRelinquishReason::belowEngagementThreshold));
}

// Forcing requests 1 whatever the candidate, and a second forced call keeps the first engagement
// time; once forcing stops, the demand falls from 1 at the normal rate, 0.08 over 2 s.
TEST_F(CoolingComfortControllerTests, ForcedCoolingRequestsFullAndThenRampsDown) {
    EXPECT_EQ(evaluate(0, 0, 0, true), request(1, {"comfort_force_bypass"}));
    EXPECT_EQ(evaluate(0.3, 2, 0, true), request(1, {"comfort_force_bypass"}));
    EXPECT_EQ(controller.engagedAt(), at(0)) << "forcing keeps the first engagement";
    const auto after = evaluate(0.3, 4);
    EXPECT_DOUBLE_EQ(after.requested()->demand, 1 - 0.08);
    EXPECT_EQ(after.requested()->reasonCodes, Codes{"comfort_down_ramp"});
}

// Missing temperature overrides both force and a deterministic demand, and it leaves the
// controller equal to a newly built one.
TEST_F(CoolingComfortControllerTests, NoTemperatureClearsTheStateEvenWhenForced) {
    ASSERT_TRUE(evaluate(0.6, 0, 0.6).requested());
    EXPECT_EQ(evaluate(0.6, 2, 0.6, true, false),
              relinquish(CoolingComfortRelinquishReason::requiredTemperatureUnavailable));
    EXPECT_EQ(controller, CoolingComfortController(CoolingComfortConfiguration::agentDefaults()));
    EXPECT_EQ(evaluate(0.6, 4, 0, false, false),
              relinquish(CoolingComfortRelinquishReason::requiredTemperatureUnavailable));
}

// Going from 10 s back to 5 s counts as zero elapsed, so the ramp permits no fall and 0.5 is held;
// with zero elapsed the 30 s hold also still applies to 0.03.
TEST_F(CoolingComfortControllerTests, AClockThatGoesBackCountsNoTime) {
    ASSERT_TRUE(evaluate(0.5, 10, 0.5).requested());
    EXPECT_EQ(evaluate(0.2, 5), request(0.5, {"comfort_down_ramp", "comfort_epsilon"}));
    EXPECT_EQ(evaluate(0.03, 5),
              request(0.5, {"comfort_minimum_hold", "comfort_down_ramp", "comfort_epsilon"}));
}

// Both sides are built by the same constructor, so this checks what it stores: non-finite fields
// take the defaults, finite ones are clamped (fractions to 0...1, hold and rate to at least 0),
// and exit is lowered to entry when above it, as 0.2 → 0.1 and 0.04 → 0.02 show.
TEST(CoolingComfortConfigurationTests, IsBroughtWithinItsRanges) {
    const struct {
        CoolingComfortConfiguration given;
        CoolingComfortConfiguration expected;
    } cases[] = {
        {{0.1, 0.2, 30, 0.04, 0.015}, {0.1, 0.1, 30, 0.04, 0.015}},
        {{nan, nan, nan, nan, nan}, {0.1, 0.04, 30, 0.04, 0.015}},
        {{infinity, -infinity, infinity, -infinity, infinity}, {0.1, 0.04, 30, 0.04, 0.015}},
        {{1.5, -0.2, -5, -1, 2}, {1, 0, 0, 0, 1}},
        {{0.02, 0.04, 10, 0.5, 0}, {0.02, 0.02, 10, 0.5, 0}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.given.entryDemand, row.expected.entryDemand);
        EXPECT_EQ(row.given.exitDemand, row.expected.exitDemand);
        EXPECT_EQ(row.given.minimumHoldSeconds, row.expected.minimumHoldSeconds);
        EXPECT_EQ(row.given.maximumDownRatePerSecond, row.expected.maximumDownRatePerSecond);
        EXPECT_EQ(row.given.decisionEpsilon, row.expected.decisionEpsilon);
    }
}

} // namespace
} // namespace orvella::cooling_comfort_controller_tests
