// The decision card: its rows and reason lines follow each new state in place, and its expansion stays.
#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <AppWidgets/Cooling/CoolingDecisionDisclosure.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace orvella::cooling_decision_disclosure_tests {
namespace {

using namespace cooling_testing;

// The first inputs mix a normal reading with a NaN and an empty one, and give forecasts of two
// purposes. The test expects four formatted strings, with demand 1 shown as 100%.
TEST(CoolingDecisionDisclosure, ShowsTheFourValuesOfTheDecision) {
    CoolingDecisionDisclosure card;
    card.setInputs(
        makeSnapshot({.temperatures = {reading("a", 48.2), reading("b", notANumber), reading("c", {})},
                      .forecasts = {forecast(ForecastPurpose::noActionRisk, 60, 99),
                                    forecast(ForecastPurpose::displayOutcome, 30, 95),
                                    forecast(ForecastPurpose::displayOutcome, 60, 80.4),
                                    forecast(ForecastPurpose::displayOutcome, 60, 90)}}),
        makeState({.requested = CoolingProfile::calm, .demand = 1}));
    EXPECT_EQ(card.values(), QStringList({"48°", "80°", "78–96°C", "100%"}));

    // An empty snapshot with the Apple system profile requested turns each value into a dash and
    // the third into the macOS text. A second setInputs must therefore overwrite all four values,
    // not only the ones it has data for.
    card.setInputs(makeSnapshot({}), makeState({.requested = CoolingProfile::appleSystem}));
    EXPECT_EQ(card.values(), QStringList({"—", "—", "Managed by macOS", "—"}));
}

TEST(CoolingDecisionDisclosure, ReasonLinesFollowEachStateUnderADivider) {
    CoolingDecisionDisclosure card;
    const auto snapshot = makeSnapshot({});
    // Five codes give two lines. The test expects not_a_code to be dropped, the repeated heat_debt
    // to be shown once, and cool_now with cool_now_floor to yield a single Cool Now line.
    card.setInputs(snapshot, makeState({.reasonCodes = {"cool_now", "cool_now_floor", "heat_debt",
                                                        "not_a_code", "heat_debt"}}));
    EXPECT_EQ(card.reasons(),
              QStringList({"Cool Now temporarily requests maximum cooling.",
                           "Sustained heat raised cooling above the basic temperature curve."}));
    EXPECT_TRUE(card.showsDivider());

    // A new state replaces the earlier lines rather than adding to them.
    card.setInputs(snapshot, makeState({.reasonCodes = {"comfort_down_ramp"}}));
    EXPECT_EQ(card.reasons(), QStringList({"Cooling is stepping down smoothly."}));

    // An all-unknown list and an empty list both leave no line, and the divider goes with them, so
    // the divider shows only while at least one line does.
    for (const std::vector<std::string>& codes :
         {std::vector<std::string>{"unknown", "also_unknown"}, std::vector<std::string>{}}) {
        card.setInputs(snapshot, makeState({.reasonCodes = codes}));
        EXPECT_TRUE(card.reasons().isEmpty());
        EXPECT_FALSE(card.showsDivider());
    }

    // Three distinct known codes give three lines, so the two-line result above comes from merging
    // codes, not from a limit.
    card.setInputs(snapshot, makeState({.reasonCodes = {"heat_debt", "forecast_risk", "cool_now"}}));
    EXPECT_EQ(card.reasons().size(), 3);
}

TEST(CoolingDecisionDisclosure, StaysAsTheUserLeftItAcrossNewStates) {
    CoolingDecisionDisclosure card;
    card.setInputs(makeSnapshot({}), makeState({}));
    // The card must be shown, because isVisible is false for a widget that was never shown.
    card.resize(500, 300);
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(card.objectName(), "cooling.decision-details");
    EXPECT_FALSE(card.disclosure()->isExpanded());
    EXPECT_FALSE(card.disclosure()->content()->isVisible());

    // Expanding by a real click and then feeding a state with new demand and reasons checks that
    // setInputs updates the card in place, keeping both its expansion and its object name.
    QTest::mouseClick(card.disclosure()->toggle(), Qt::LeftButton);
    EXPECT_TRUE(card.disclosure()->content()->isVisible());
    card.setInputs(makeSnapshot({}), makeState({.demand = 0.5, .reasonCodes = {"heat_debt"}}));
    QApplication::processEvents();
    EXPECT_TRUE(card.disclosure()->isExpanded());
    EXPECT_TRUE(card.disclosure()->content()->isVisible());
    EXPECT_EQ(card.objectName(), "cooling.decision-details");
}

} // namespace
} // namespace orvella::cooling_decision_disclosure_tests
