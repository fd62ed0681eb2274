// The demand arbiter's fixed-point requests and its hand-backs to macOS.
#include <ThermalCore/CoolingDemandArbiter.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::cooling_demand_arbiter_tests {
namespace {

using Codes = std::vector<std::string>;

// Non-finite demands and temperatures that the arbiter must turn into hand-backs.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Fixed-point demand where 10000 is full demand, as the rounding cases show.
NormalizedDemand raw(std::uint16_t value) {
    return NormalizedDemand::validating(value);
}

AgentCoolingDecision request(std::uint16_t value, Codes codes) {
    return AgentCoolingDecision::request(AgentCoolingDemand(raw(value), std::move(codes)));
}

AgentCoolingDecision relinquish(AgentCoolingRelinquishReason reason) {
    return AgentCoolingDecision::relinquishToApple(reason);
}

// Gives "code_0", "code_1" and so on in order, so truncation can be checked by comparing against a
// shorter list.
Codes numbered(std::size_t count) {
    Codes codes;
    for (std::size_t i = 0; i < count; ++i) {
        codes.push_back("code_" + std::to_string(i));
    }
    return codes;
}

// The demand is scaled by 10000 and rounded: 0.00005 gives 1, 0.12345 gives 1235, 1.7 is capped at
// 10000, and infinity hands control back.
TEST(CoolingDemandArbiterTests, DecideCustomRoundsTheDemandToFixedPoint) {
    const struct {
        std::optional<double> demand;
        std::uint16_t expected;
    } cases[] = {
        {0.00005, 1}, {0.12345, 1235}, {0.5, 5000}, {1.0, 10000}, {1.7, 10000}, {infinity, 0},
    };
    const CoolingDemandArbiter arbiter;
    for (const auto& row : cases) {
        const auto decision =
            arbiter.decideCustom(row.demand, 70, {"custom_temperature_curve"}, std::nullopt);
        if (row.expected == 0) {
            EXPECT_EQ(decision, relinquish(AgentCoolingRelinquishReason::noAdditionalCoolingDemand))
                << *row.demand;
        } else {
            EXPECT_EQ(decision, request(row.expected, {"custom_temperature_curve"})) << *row.demand;
        }
    }
    // 0.00004 rounds to 0, and NaN, negative and absent demands give nothing to request either, so
    // each one relinquishes.
    for (const std::optional<double> nothing : {std::optional<double>(0.00004), std::optional<double>(nan),
                                                std::optional<double>(-0.3), std::optional<double>()}) {
        EXPECT_EQ(arbiter.decideCustom(nothing, 70, {}, std::nullopt),
                  relinquish(AgentCoolingRelinquishReason::noAdditionalCoolingDemand));
    }
}

TEST(CoolingDemandArbiterTests, ACoolNowFloorAlwaysRequestsAtLeastTheFloor) {
    const CoolingDemandArbiter arbiter;
    // A floor turns even a demand that rounds to 0, or none at all, into a request at the floor,
    // with "cool_now_floor" appended; a demand above the floor, 8000 over 3000, wins but still
    // carries the code.
    EXPECT_EQ(arbiter.decideCustom(0.00004, 70, {"comfort_engagement"}, NormalizedDemand::maximum),
              request(10000, {"comfort_engagement", "cool_now_floor"}));
    EXPECT_EQ(arbiter.decideCustom(std::nullopt, 70, {}, NormalizedDemand::zero),
              request(0, {"cool_now_floor"}));
    EXPECT_EQ(arbiter.decideCustom(0.8, 70, {}, raw(3000)), request(8000, {"cool_now_floor"}));
    // The floor's code follows at most 16 given codes, and only 16 are kept.
    EXPECT_EQ(arbiter.decideCustom(0.5, 70, numbered(15), raw(100)).requested()->reasonCodes().back(),
              "cool_now_floor");
    // With 20 codes the first 16 fill the list, so the floor's code is dropped.
    const auto full = arbiter.decideCustom(0.5, 70, numbered(20), raw(100));
    EXPECT_EQ(full.requested()->reasonCodes(), numbered(16));
    // No temperature gives control back even with Cool Now.
    for (const std::optional<double> celsius :
         {std::optional<double>(), std::optional<double>(nan), std::optional<double>(infinity)}) {
        EXPECT_EQ(arbiter.decideCustom(0.5, celsius, {}, NormalizedDemand::maximum),
                  relinquish(AgentCoolingRelinquishReason::requiredTemperatureUnavailable));
    }
}

// In appleSystem mode control goes back to the system unless a floor is given; a floor cannot
// override missing temperature; the recurring value of 0.3 in calm at 70 gives 1200 with
// "recurring_workload_floor".
TEST(CoolingDemandArbiterTests, DecideFollowsTheSimulatorsRecommendation) {
    const CoolingDemandArbiter arbiter;
    EXPECT_EQ(arbiter.decide(CoolingMode::balanced, 82, 0.5, 90, 0, std::nullopt),
              request(5000, {"temperature_profile", "heat_debt", "forecast_risk"}));
    EXPECT_EQ(arbiter.decide(CoolingMode::appleSystem, 99, 1, 120, 1, std::nullopt),
              relinquish(AgentCoolingRelinquishReason::appleSystemSelected));
    EXPECT_EQ(arbiter.decide(CoolingMode::appleSystem, 50, 0, std::nullopt, 0, NormalizedDemand::maximum),
              request(10000, {"apple_system_control", "cool_now_floor"}));
    EXPECT_EQ(arbiter.decide(CoolingMode::calm, 60, 0, std::nullopt, 0, std::nullopt),
              relinquish(AgentCoolingRelinquishReason::noAdditionalCoolingDemand));
    EXPECT_EQ(arbiter.decide(CoolingMode::calm, 60, 0, std::nullopt, 0, raw(2500)),
              request(2500, {"temperature_profile", "cool_now_floor"}));
    EXPECT_EQ(arbiter.decide(CoolingMode::systemMaximum, std::nullopt, 0, std::nullopt, 0, raw(2500)),
              relinquish(AgentCoolingRelinquishReason::requiredTemperatureUnavailable));
    EXPECT_EQ(arbiter.decide(CoolingMode::calm, 70, 0, std::nullopt, 0.3, std::nullopt),
              request(1200, {"temperature_profile", "recurring_workload_floor"}));
}

TEST(AgentCoolingDecisionTests, KeepsSixteenCodesAndNamesItsReasons) {
    // AgentCoolingDemand applies the 16-code cap itself; reason names match the enumerator
    // spelling, and parsing them is case-sensitive.
    EXPECT_EQ(AgentCoolingDemand(raw(1), numbered(17)).reasonCodes(), numbered(16));
    EXPECT_EQ(rawValue(AgentCoolingRelinquishReason::appleSystemSelected), "appleSystemSelected");
    EXPECT_EQ(rawValue(AgentCoolingRelinquishReason::noAdditionalCoolingDemand), "noAdditionalCoolingDemand");
    EXPECT_EQ(rawValue(AgentCoolingRelinquishReason::requiredTemperatureUnavailable),
              "requiredTemperatureUnavailable");
    EXPECT_EQ(agentCoolingRelinquishReasonFromRawValue("appleSystemSelected"),
              AgentCoolingRelinquishReason::appleSystemSelected);
    EXPECT_FALSE(agentCoolingRelinquishReasonFromRawValue("AppleSystemSelected"));
}

} // namespace
} // namespace orvella::cooling_demand_arbiter_tests
