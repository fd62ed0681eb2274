// The per-mode demand of the cooling policy.
#include <Platform/Coding/JSONCoder.hpp>
#include <ThermalCore/PolicySimulator.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvella::policy_simulator_tests {
namespace {

// Checks the simulated cooling demand for each mode. Each mode has a row of two temperature
// bounds, a heat-debt weight, a forecast weight and a cap on the recurring-workload floor. The
// demand is the largest of the temperature, weighted-debt, weighted-forecast and capped-floor
// terms. Modes and profiles are parallel lists with matching raw strings. A recommendation clamps
// its demand when constructed but keeps it as written when decoded from JSON.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

using Codes = std::vector<std::string>;

TEST(PolicySimulatorTests, RecommendsTheLargestOfTheTemperatureDebtForecastAndFloorTerms) {
    // The temperature term is the position between the mode's bounds, clamped to 0..1: balanced at
    // 82 °C gives (82 − 72)/(92 − 72) = 0.5, aggressive at 86 °C gives 1, and calm at 70 °C gives
    // 0. Debt and floor are clamped to 0..1, with NaN counting as 0. heat_debt is named only for
    // debt above 0.1, and the floor code is named for any positive floor, even a capped one.
    const struct {
        const char* name;
        CoolingMode mode;
        std::optional<double> celsius;
        double heatDebt;
        std::optional<double> forecast;
        double floor;
        double demand;
        Codes codes;
    } cases[] = {
        // t = 0.5, debt term 0.2, forecast ramp 15/19 (term ≈ 0.355).
        {"balanced, the worked example",
         CoolingMode::balanced,
         82,
         0.5,
         90,
         0,
         0.5,
         {"temperature_profile", "heat_debt", "forecast_risk"}},
        {"custom is balanced",
         CoolingMode::custom,
         82,
         0.5,
         90,
         0,
         0.5,
         {"temperature_profile", "heat_debt", "forecast_risk"}},
        {"calm, the floor capped",
         CoolingMode::calm,
         70,
         0,
         std::nullopt,
         0.3,
         0.12,
         {"temperature_profile", "recurring_workload_floor"}},
        {"balanced floor under its cap",
         CoolingMode::balanced,
         60,
         0,
         std::nullopt,
         0.15,
         0.15,
         {"temperature_profile", "recurring_workload_floor"}},
        {"aggressive at its upper edge",
         CoolingMode::aggressive,
         86,
         0,
         std::nullopt,
         0,
         1,
         {"temperature_profile"}},
        {"aggressive above it, whatever else",
         CoolingMode::aggressive,
         99,
         1,
         130,
         1,
         1,
         {"temperature_profile", "heat_debt", "recurring_workload_floor"}},
        {"the heat-debt term wins",
         CoolingMode::aggressive,
         60,
         0.9,
         std::nullopt,
         0,
         0.6 * 0.9,
         {"temperature_profile", "heat_debt"}},
        {"the forecast term wins",
         CoolingMode::aggressive,
         60,
         0,
         88,
         0,
         0.7 * 1,
         {"temperature_profile", "forecast_risk"}},
        {"debt of exactly 0.1 names no reason",
         CoolingMode::calm,
         60,
         0.1,
         std::nullopt,
         0,
         0.25 * 0.1,
         {"temperature_profile"}},
        {"debt above 1 counts as 1",
         CoolingMode::calm,
         60,
         7,
         std::nullopt,
         0,
         0.25,
         {"temperature_profile", "heat_debt"}},
        {"NaN debt and floor count as 0",
         CoolingMode::balanced,
         60,
         nan,
         std::nullopt,
         nan,
         0,
         {"temperature_profile"}},
        {"negative debt and floor count as 0",
         CoolingMode::balanced,
         60,
         -1,
         std::nullopt,
         -0.5,
         0,
         {"temperature_profile"}},
        {"a non-finite forecast counts as 0",
         CoolingMode::balanced,
         60,
         0,
         infinity,
         0,
         0,
         {"temperature_profile"}},
        {"a forecast below its band", CoolingMode::balanced, 82, 0, 74, 0, 0.5, {"temperature_profile"}},
        {"system maximum", CoolingMode::systemMaximum, 40, 0, std::nullopt, 0, 1, {"system_maximum"}},
        {"apple system", CoolingMode::appleSystem, 99, 1, 120, 1, 0, {"apple_system_control"}},
        {"apple system without a temperature",
         CoolingMode::appleSystem,
         std::nullopt,
         0,
         std::nullopt,
         0,
         0,
         {"apple_system_control"}},
        {"no temperature",
         CoolingMode::aggressive,
         std::nullopt,
         1,
         120,
         0.3,
         0,
         {"required_temperature_unavailable"}},
        {"a NaN temperature",
         CoolingMode::systemMaximum,
         nan,
         0,
         std::nullopt,
         0,
         0,
         {"required_temperature_unavailable"}},
        {"an infinite temperature",
         CoolingMode::calm,
         infinity,
         0,
         std::nullopt,
         0,
         0,
         {"required_temperature_unavailable"}},
    };
    // systemMaximum gives 1 and appleSystem gives 0 whatever the other inputs; only appleSystem
    // needs no temperature, and any other mode without a finite temperature gives 0 with only the
    // unavailable code, even when debt and forecast are present.
    const PolicySimulator simulator;
    for (const auto& row : cases) {
        const DemandRecommendation recommendation =
            simulator.recommend(row.mode, row.celsius, row.heatDebt, row.forecast, row.floor);
        EXPECT_EQ(recommendation.mode(), row.mode) << row.name;
        EXPECT_DOUBLE_EQ(recommendation.normalizedDemand(), row.demand) << row.name;
        EXPECT_EQ(recommendation.reasonCodes(), row.codes) << row.name;
        // Every recommendation from the simulator is marked simulation only.
        EXPECT_TRUE(recommendation.simulationOnly()) << row.name;
    }
}

TEST(PolicySimulatorTests, DescribesEachModeByItsTableRow) {
    EXPECT_EQ(PolicySimulator::descriptor(CoolingMode::appleSystem),
              (CoolingPolicyDescriptor{100, 110, 0, 0, 0}));
    EXPECT_EQ(PolicySimulator::descriptor(CoolingMode::systemMaximum),
              (CoolingPolicyDescriptor{0, 1, 0, 0, 0}));
    EXPECT_EQ(PolicySimulator::descriptor(CoolingMode::calm),
              (CoolingPolicyDescriptor{78, 96, 0.25, 0.25, 0.12}));
    EXPECT_EQ(PolicySimulator::descriptor(CoolingMode::balanced),
              (CoolingPolicyDescriptor{72, 92, 0.4, 0.45, 0.22}));
    EXPECT_EQ(PolicySimulator::descriptor(CoolingMode::aggressive),
              (CoolingPolicyDescriptor{65, 86, 0.6, 0.7, 0.35}));
    // custom uses balanced's row, which is why the custom case above matches the balanced worked
    // example.
    EXPECT_EQ(PolicySimulator::descriptor(CoolingMode::custom),
              PolicySimulator::descriptor(CoolingMode::balanced));
}

TEST(PolicySimulatorTests, ModesMatchProfilesCaseForCase) {
    // The lists are parallel, so index i must map both ways between mode and profile and share one
    // raw string.
    ASSERT_EQ(allCoolingModes.size(), allCoolingProfiles.size());
    for (std::size_t i = 0; i < allCoolingModes.size(); ++i) {
        EXPECT_EQ(coolingProfile(allCoolingModes[i]), allCoolingProfiles[i]);
        EXPECT_EQ(coolingMode(allCoolingProfiles[i]), allCoolingModes[i]);
        EXPECT_EQ(rawValue(allCoolingModes[i]), rawValue(allCoolingProfiles[i]));
    }
    EXPECT_EQ(coolingModeFromRawValue("systemMaximum"), CoolingMode::systemMaximum);
    // Raw strings are matched case-sensitively.
    EXPECT_FALSE(coolingModeFromRawValue("Balanced"));
}

TEST(DemandRecommendationTests, ClampsWhenMadeButDecodesAsWritten) {
    // The constructor clamps demand to 0..1 and turns NaN into 0.
    EXPECT_EQ(DemandRecommendation(CoolingMode::calm, 1.5, {}, true).normalizedDemand(), 1);
    EXPECT_EQ(DemandRecommendation(CoolingMode::calm, -0.5, {}, true).normalizedDemand(), 0);
    EXPECT_EQ(DemandRecommendation(CoolingMode::calm, nan, {}, true).normalizedDemand(), 0);

    const DemandRecommendation recommendation(CoolingMode::aggressive, 0.625,
                                              {"temperature_profile", "heat_debt"}, true);
    // Keys come out in this order with no whitespace, and decoding the result gives back an equal
    // recommendation.
    const std::string json = encodeJSON(recommendation);
    EXPECT_EQ(json, R"({"mode":"aggressive","normalizedDemand":0.625,"reasonCodes":["temperature_profile",)"
                    R"("heat_debt"],"simulationOnly":true})");
    EXPECT_EQ(decodeJSON<DemandRecommendation>(json), recommendation);

    const auto decoded = decodeJSON<DemandRecommendation>(
        R"({"mode":"custom","normalizedDemand":1.5,"reasonCodes":[],"simulationOnly":false})");
    // Decoding keeps 1.5 as written, so a decoded recommendation can hold a demand outside 0..1.
    EXPECT_EQ(decoded.normalizedDemand(), 1.5);
    EXPECT_FALSE(decoded.simulationOnly());
    // Each of the first four strings lacks one field, so every field is required; the last has a
    // wrong-case mode, which is rejected just like a missing field.
    for (const char* missing :
         {R"({"normalizedDemand":0.5,"reasonCodes":[],"simulationOnly":true})",
          R"({"mode":"calm","reasonCodes":[],"simulationOnly":true})",
          R"({"mode":"calm","normalizedDemand":0.5,"simulationOnly":true})",
          R"({"mode":"calm","normalizedDemand":0.5,"reasonCodes":[]})",
          R"({"mode":"Calm","normalizedDemand":0.5,"reasonCodes":[],"simulationOnly":true})"}) {
        EXPECT_THROW(decodeJSON<DemandRecommendation>(missing), DecodingError) << missing;
    }
}

} // namespace
} // namespace orvella::policy_simulator_tests
