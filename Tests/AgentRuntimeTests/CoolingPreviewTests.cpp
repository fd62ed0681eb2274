// The previews of a pass: the custom profile's curve with its assistance, and the recurring-workload floor.
#include <AgentRuntime/AgentCoolingPreviews.hpp>
#include <WorkloadSignatures/WorkloadCoolingSignalBuilder.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

// Rises from 0.1 at 50 °C to 0.9 at 90 °C.
CustomCoolingProfile profile(CustomCoolingAssistance assistance) {
    return CustomCoolingProfile::validating(UUID::random(), 2, "Desk", assistance,
                                            CustomCurve::validating({{50, 0.1}, {90, 0.9}}));
}

// Each row runs the custom preview over the profile's curve, which rises 0.02 per °C. At 60 °C it
// gives 0.1 + 10 × 0.02 = 0.3, and at 90 °C it gives 0.9. The rows show that heat 0.5 adds a term
// of 0.2 and heat 3 counts the same as heat 1, giving 0.4.
TEST(CoolingPreviewTest, TheCustomCurveAndWhatRaisesIt) {
    const auto assisted = CustomCoolingAssistance::predictionAssisted;
    const AgentWorkloadCoolingContext noWorkload{};
    // A workload floor of 0.2 sits above the curve's 0.1 at 50 °C but below the curve's 0.9 at 90
    // °C.
    const AgentWorkloadCoolingContext workload{0.2, {"confirmed_workload_signature"}};
    const struct {
        const char* name;
        CustomCoolingAssistance assistance;
        CoolingPreviewInputs inputs;
        double demand;
        std::vector<std::string> codes;
    } cases[] = {
        {"curve only ignores every other input",
         CustomCoolingAssistance::curveOnly,
         {60.0, 0.9, 90.0, AgentWorkloadCoolingContext{0.5, {"confirmed_workload_signature"}}},
         0.3,
         {"custom_temperature_curve"}},
        {"heat 0.5 asks 0.2",
         assisted,
         {50.0, 0.5, std::nullopt, noWorkload},
         0.2,
         {"custom_temperature_curve", "custom_heat_debt"}},
        {"heat counts at most 1",
         assisted,
         {50.0, 3.0, std::nullopt, noWorkload},
         0.4,
         {"custom_temperature_curve", "custom_heat_debt"}},
        {"the curve at the forecast",
         assisted,
         {60.0, 0, 90.0, noWorkload},
         0.9,
         {"custom_temperature_curve", "custom_forecast_curve"}},
        {"the workload floor with its codes",
         assisted,
         {50.0, 0, std::nullopt, workload},
         0.2,
         {"custom_temperature_curve", "confirmed_workload_signature"}},
        {"equal terms each name themselves",
         assisted,
         {50.0, 0.5, std::nullopt, workload},
         0.2,
         {"custom_temperature_curve", "custom_heat_debt", "confirmed_workload_signature"}},
        {"a curve above them needs no other code",
         assisted,
         {90.0, 0.5, 95.0, workload},
         0.9,
         {"custom_temperature_curve"}},
        {"no temperature",
         assisted,
         {std::nullopt, 0.5, 90.0, workload},
         0,
         {"required_temperature_unavailable"}},
    };
    // Every row, whatever its assistance or demand, must still come back as a custom profile and
    // as simulation only.
    for (const auto& row : cases) {
        const CoolingProfilePreview preview = customCoolingPreview(profile(row.assistance), row.inputs);
        EXPECT_EQ(preview.profile(), CoolingProfile::custom) << row.name;
        // The tolerance absorbs rounding in the interpolation, such as 0.1 + 0.8 × 0.25.
        EXPECT_NEAR(preview.normalizedDemand(), row.demand, 1e-12) << row.name;
        EXPECT_EQ(preview.reasonCodes(), row.codes) << row.name;
        EXPECT_TRUE(preview.simulationOnly()) << row.name;
    }
}

// The floor taken is the larger of the recurring process's recurrence and the signal's floor. The
// signal's codes go along only when the signal's floor is strictly larger.
TEST(CoolingPreviewTest, TheWorkloadFloorNamesTheSignalOnlyWhenTheSignalAloneSetsIt) {
    const std::vector<WorkloadSignatureMatch> matches{WorkloadSignatureMatch(WorkloadSignatureMatch::Fields{
        .role = WorkloadRole::xcodeBuild,
        .displayName = "Xcode build",
        .confidence = 0.6,
        .occurrenceCount = 4,
        .maturity = SignatureMaturity::recurring,
        .observedAt = MonotonicInstant(0),
    })};
    const WorkloadCoolingSignal signal = WorkloadCoolingSignalBuilder{}.signal(matches);
    // The row with recurrence 0.1 is meant to fall below the signal's floor, so that floor must
    // exceed 0.15.
    ASSERT_GT(signal.normalizedFloor(), 0.15);
    const auto withRecurrence = [](double recurrence) {
        const ProcessIdentity application({.pid = -1, .startTimeSeconds = 1, .executableName = "x"});
        // The fifth field is the recurrence under test; every other figure stays fixed across the
        // three calls.
        return std::vector<ProcessImpact>{{application, 0.2, 0.2, 0.1, recurrence, 0.5, 0.1, 0, {}}};
    };

    const auto below = workloadCoolingContext(withRecurrence(0.1), matches);
    EXPECT_EQ(below.normalizedFloor, signal.normalizedFloor());
    EXPECT_EQ(below.reasonCodes, signal.reasonCodes());
    // On a tie the floor is unchanged, but the process's recurrence takes the credit, so no signal
    // code is named.
    const auto equal = workloadCoolingContext(withRecurrence(signal.normalizedFloor()), matches);
    EXPECT_EQ(equal.normalizedFloor, signal.normalizedFloor());
    EXPECT_TRUE(equal.reasonCodes.empty());
    const auto above = workloadCoolingContext(withRecurrence(0.3), matches);
    // At 0.3 the process's recurrence is above the signal's floor and becomes the floor itself.
    EXPECT_EQ(above.normalizedFloor, 0.3);
    EXPECT_TRUE(above.reasonCodes.empty());
    // With no processes and no matches the context is the empty default: floor 0 and no codes.
    EXPECT_EQ(workloadCoolingContext({}, {}), AgentWorkloadCoolingContext{});
}

// With no custom profile, the previews are exactly the five built-in profiles. Each one ends its
// reason codes with the workload code passed in.
TEST(CoolingPreviewTest, FiveBuiltInPreviewsInOrderCarryTheWorkloadCodes) {
    const CoolingPreviewInputs inputs{82.0, 0.5, 90.0, {0.2, {"confirmed_workload_signature"}}};
    // The null pointer means no custom profile, so only the five built-in previews are made.
    const auto previews = coolingPreviews(PolicySimulator{}, inputs, nullptr);
    ASSERT_EQ(previews.size(), 5u);
    const CoolingProfile order[] = {CoolingProfile::appleSystem, CoolingProfile::systemMaximum,
                                    CoolingProfile::calm, CoolingProfile::balanced,
                                    CoolingProfile::aggressive};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(previews[i].profile(), order[i]);
        EXPECT_TRUE(previews[i].simulationOnly());
        EXPECT_EQ(previews[i].reasonCodes().back(), "confirmed_workload_signature");
    }
    // The simulator's own figure for balanced at 82 °C, debt 0.5 and a 90 °C forecast.
    EXPECT_EQ(previews[3].normalizedDemand(), 0.5);
    // A curve-only custom profile makes the expected preview independent of the heat, forecast and
    // workload inputs.
    const auto custom = profile(CustomCoolingAssistance::curveOnly);
    // Given a custom profile, the list ends with the same preview that customCoolingPreview builds
    // on its own.
    EXPECT_EQ(coolingPreviews(PolicySimulator{}, inputs, &custom).back(),
              customCoolingPreview(custom, inputs));

    // Only the temperatures and forecasts matter below, so every other measurement is unavailable.
    HostSample host{.timestamp = MonotonicInstant(0),
                    .wallTime = Date(),
                    .cpuUsage = Measurement<double>::unavailable(MeasurementSource::hostStatistics),
                    .memoryUsedBytes =
                        Measurement<std::uint64_t>::unavailable(MeasurementSource::hostStatistics),
                    .memoryTotalBytes = 0,
                    .loadAverage1Minute = Measurement<double>::unavailable(MeasurementSource::hostStatistics),
                    .thermalState = ProductThermalState::nominal,
                    .temperatures = {},
                    .fans = {}};
    // The readings are a good 70, a stale 140 and an unavailable one. The result shows the stale
    // reading counts and the unavailable one gives no figure.
    host.temperatures = {
        TemperatureReading{"a", "a", Measurement<double>::good(70, MeasurementSource::appleSMC)},
        TemperatureReading{
            "b", "b",
            Measurement<double>(140, MeasurementQuality::stale, MeasurementSource::appleSMC, std::nullopt)},
        TemperatureReading{"c", "c", Measurement<double>::unavailable(MeasurementSource::appleSMC)}};
    EXPECT_EQ(maximumTemperature(host), 140.0) << "any finite reading, whatever its quality";
    host.temperatures.clear();
    // With no readings at all there is no maximum, rather than 0.
    EXPECT_EQ(maximumTemperature(host), std::nullopt);

    // Only the display-outcome forecasts count, so the no-action-risk upper of 75.0 is passed over
    // even though it is the highest.
    const std::vector<ThermalForecast> forecasts{
        {ForecastPurpose::noActionRisk, 60, 70.0, 75.0, MeasurementQuality::estimated, ""},
        {ForecastPurpose::displayOutcome, 30, 70.0, 72.0, MeasurementQuality::estimated, ""},
        {ForecastPurpose::displayOutcome, 60, 71.0, 74.5, MeasurementQuality::estimated, ""}};
    // The answer is 74.5, the upper bound of the display forecast with horizon 60, and not 72.0
    // from the one with horizon 30.
    EXPECT_EQ(displayForecastUpper(forecasts), 74.5);
}

} // namespace
} // namespace orvella
