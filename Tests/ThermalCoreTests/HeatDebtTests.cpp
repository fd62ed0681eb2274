// Heat debt accrual, decay and bounds.
#include <ThermalCore/HeatDebt.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::heat_debt_tests {
namespace {

// Checks a heat debt that accrues degree-seconds above a target temperature, decays exponentially,
// and stays between zero and a maximum. The helper builds the debt with an 80 °C target, a 600 s
// decay constant and a maximum of 3600. The tests feed temperatures with elapsed seconds and read
// the value or its fraction of the maximum.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

HeatDebt agentHeatDebt() {
    return HeatDebt(80, 600, 3600);
}

TEST(HeatDebtTests, SettlesAtASteadyEightyFiveDegrees) {
    HeatDebt debt = agentHeatDebt();
    // 5 °C above 80 for 2 s accrues 10.
    EXPECT_EQ(debt.update(85, 2), 10);
    for (int i = 0; i < 20'000; ++i) {
        debt.update(85, 2);
    }
    // Each step multiplies the debt by e^(−2/600) and adds 10, so it settles where d =
    // d·e^(−2/600) + 10, about 3005.
    const double settled = 10 / (1 - std::exp(-2.0 / 600));
    EXPECT_NEAR(debt.value(), settled, 1e-6);
    EXPECT_NEAR(debt.value(), 3005, 1);
    EXPECT_NEAR(debt.normalized(), settled / 3600, 1e-9);
}

TEST(HeatDebtTests, AccruesAboveTheTargetAndDecaysOtherwise) {
    HeatDebt debt = agentHeatDebt();
    EXPECT_EQ(debt.update(90, 2), 20);
    // 600 s counts as 300 s; no temperature only decays.
    EXPECT_DOUBLE_EQ(debt.update(std::nullopt, 600), 20 * std::exp(-0.5));
    const double before = debt.value();
    EXPECT_DOUBLE_EQ(debt.update(60, 2), before * std::exp(-2.0 / 600));
    EXPECT_DOUBLE_EQ(debt.update(nan, 2), before * std::exp(-4.0 / 600));
}

TEST(HeatDebtTests, ElapsedTimeThatIsNotPositiveAndFiniteChangesNothing) {
    for (const double elapsed : {nan, infinity, -infinity, 0.0, -2.0}) {
        HeatDebt debt = agentHeatDebt();
        // 20 °C over the target for 10 s gives 200, which an interval that is not positive and
        // finite must leave unchanged.
        debt.update(100, 10);
        EXPECT_EQ(debt.update(120, elapsed), 200) << elapsed;
    }
    HeatDebt capped = agentHeatDebt();
    // The interval is capped at 300 s, so 1 °C over the target for 1000 s accrues 300.
    EXPECT_EQ(capped.update(81, 1000), 300);
}

TEST(HeatDebtTests, StaysWithinZeroAndTheMaximum) {
    HeatDebt debt = agentHeatDebt();
    // 50 °C over the target for 300 s would give 15000; the value stops at 3600.
    EXPECT_EQ(debt.update(130, 300), 3600);
    EXPECT_EQ(debt.normalized(), 1);
    EXPECT_EQ(debt.update(-infinity, 2), 3600 * std::exp(-2.0 / 600));
    HeatDebt cold = agentHeatDebt();
    EXPECT_EQ(cold.update(-40, 300), 0);
    EXPECT_EQ(cold.normalized(), 0);
}

TEST(HeatDebtTests, ValidatesItsSettings) {
    const HeatDebt fallback(nan, infinity, nan);
    EXPECT_EQ(fallback, agentHeatDebt());
    // A decay constant and a maximum below 1 are raised to 1.
    const HeatDebt raised(95, 0.5, -10);
    EXPECT_EQ(raised.targetCelsius(), 95);
    EXPECT_EQ(raised.decayTimeConstantSeconds(), 1);
    EXPECT_EQ(raised.maximum(), 1);
    EXPECT_EQ(raised.value(), 0);
}

} // namespace
} // namespace orvella::heat_debt_tests
