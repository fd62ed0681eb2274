/*
 * Checks CustomProfileEditorLogic, the state behind the custom-profile editor, which wraps a
 * CustomProfileDraft. It starts either a new profile (template picker, balanced curve, "My
 * profile") or an edit of a stored one. Template choice, point steppers, sliders, add and remove,
 * and chart drags all change the draft within the draft's own limits. Save is allowed only for a
 * valid draft while no cooling intent is pending. Live temperature and fan readings feed only the
 * preview texts, and ProfileNumberText supplies the rounding those texts use.
 */
#include "CustomProfileTesting.hpp"

#include <AppFeatures/CustomProfiles/CustomProfileEditorLogic.hpp>
#include <AppFeatures/CustomProfiles/ProfileNumberText.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace orvella {
namespace {

using namespace custom_profile_testing;

// No stored profile means a new profile. The fixed id makes draft ids comparable across cases.
CustomProfileEditorLogic newEditor(std::optional<double> temperature = std::nullopt,
                                   std::vector<double> fans = {}) {
    return CustomProfileEditorLogic(std::nullopt, temperature, std::move(fans), fixedID());
}

TEST(CustomProfileEditorLogicTest, NewProfileStartsAsMyProfileOnTheBalancedCurve) {
    const auto editor = newEditor();
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(editor.title(), "New profile");
    EXPECT_TRUE(editor.showsTemplatePicker());
    EXPECT_EQ(editor.selectedTemplate(), CoolingProfile::balanced);
    EXPECT_EQ(editor.draft().id, fixedID());
    EXPECT_EQ(editor.draft().name, "My profile");
    EXPECT_EQ(editor.draft().assistance, CustomCoolingAssistance::predictionAssisted);
    EXPECT_EQ(editor.draft().points, balancedPoints());
    EXPECT_TRUE(editor.saveAllowed());
    EXPECT_EQ(editor.assistanceExplanation(), "Forecasts and confirmed recurring workloads may start cooling "
                                              "earlier, but can never reduce this curve.");

    // Without an id argument each editor gets its own id, so two fresh editors differ.
    const CustomProfileEditorLogic fresh(std::nullopt, std::nullopt, {});
    const CustomProfileEditorLogic another(std::nullopt, std::nullopt, {});
    EXPECT_NE(fresh.draft().id, another.draft().id);
}

// Editing hides the template picker, yet selectedTemplate still reads balanced. An untouched edit
// saves back the stored profile unchanged.
TEST(CustomProfileEditorLogicTest, EditingStartsFromTheStoredProfileWithoutTemplates) {
    const auto profile = storedProfile();
    const CustomProfileEditorLogic editor(profile, 70, {});
    EXPECT_TRUE(editor.isEditing());
    EXPECT_EQ(editor.title(), "Edit profile");
    EXPECT_FALSE(editor.showsTemplatePicker());
    EXPECT_EQ(editor.selectedTemplate(), CoolingProfile::balanced);
    EXPECT_EQ(editor.draft(), CustomProfileDraft(profile));
    EXPECT_EQ(editor.assistanceExplanation(), "Only this temperature curve requests cooling.");
    EXPECT_EQ(editor.save(), profile);
}

TEST(CustomProfileEditorLogicTest, TemplateChoicesReplaceThePointsWhileTheNameAllows) {
    auto editor = newEditor();
    editor.setAssistance(CustomCoolingAssistance::curveOnly);
    editor.chooseTemplate(CoolingProfile::calm);
    EXPECT_EQ(editor.selectedTemplate(), CoolingProfile::calm);
    EXPECT_EQ(editor.draft().points, (Points{{78, 0}, {84, 1.0 / 3.0}, {90, 2.0 / 3.0}, {96, 1}}));
    EXPECT_EQ(editor.draft().name, "My profile");
    EXPECT_EQ(editor.draft().assistance, CustomCoolingAssistance::curveOnly);

    // Choosing the shown template again is no change, so moved points stay.
    editor.setPointDemand(1, 0.5);
    const auto moved = editor.draft().points;
    editor.chooseTemplate(CoolingProfile::calm);
    EXPECT_EQ(editor.draft().points, moved);

    // An empty name makes reseed refuse, so the template choice leaves the balanced points in
    // place.
    auto cleared = newEditor();
    cleared.setName("");
    cleared.chooseTemplate(CoolingProfile::calm);
    EXPECT_EQ(cleared.draft().points, balancedPoints());

    EXPECT_EQ(CustomProfileEditorLogic::templateTitle(CoolingProfile::aggressive), "Aggressive");
    EXPECT_EQ(CustomProfileEditorLogic::assistanceTitle(CustomCoolingAssistance::predictionAssisted),
              "Prediction assisted");
}

// saveAllowed and save agree on every row. The limit is 48 characters after trimming.
TEST(CustomProfileEditorLogicTest, SavesOnlyAValidDraftWithTheNameTrimmed) {
    struct Case {
        const char* name;
        std::string profileName;
        bool allowed;
    } const cases[] = {
        {"empty", "", false},
        {"blanks only", "   ", false},
        {"49 characters", std::string(49, 'x'), false},
        {"48 characters", std::string(48, 'x'), true},
        {"blanks around", "  Night  ", true},
    };
    for (const auto& c : cases) {
        auto editor = newEditor();
        editor.setName(c.profileName);
        EXPECT_EQ(editor.saveAllowed(), c.allowed) << c.name;
        EXPECT_EQ(editor.save().has_value(), c.allowed) << c.name;
    }
    auto editor = newEditor();
    editor.setName("  Night  ");
    EXPECT_EQ(editor.save()->name(), "Night");
    EXPECT_EQ(editor.save()->curve().points(), balancedPoints());
}

// While an intent is in flight the view model drops a new one: the draft must stay in the open editor.
TEST(CustomProfileEditorLogicTest, SaveWaitsWhileACoolingIntentIsPending) {
    auto editor = newEditor();
    editor.setName("Night");
    editor.setCoolingIntentPending(true);
    EXPECT_FALSE(editor.saveAllowed());
    EXPECT_EQ(editor.save(), std::nullopt);
    EXPECT_EQ(editor.draft().name, "Night");
    // Clearing the flag allows the same draft to be saved, with nothing lost while it waited.
    editor.setCoolingIntentPending(false);
    ASSERT_TRUE(editor.saveAllowed());
    EXPECT_EQ(editor.save()->name(), "Night");
}

// The curve here is balanced, 72–92 °C in four points. At 75 °C: (75 − 72) / (20/3) × 1/3 = 0.15,
// shown as 15%. 71.5 °C shows as 72 but lies below the first point, so it reads 0%. 1e300 cannot
// be shown as a whole number, yet it is above the last point, so it reads 100%.
TEST(CustomProfileEditorLogicTest, PreviewsTheCurveAtTheCurrentTemperature) {
    struct Case {
        const char* name;
        std::optional<double> temperature;
        const char* temperatureText;
        const char* demandText;
    } const cases[] = {
        {"no temperature", std::nullopt, "—", "—"},    {"above the last point", 95, "95°C", "100%"},
        {"below the first point", 50, "50°C", "0%"},   {"half away from zero", 71.5, "72°C", "0%"},
        {"between points", 75, "75°C", "15%"},         {"NaN", nan, "—", "—"},
        {"beyond a whole number", 1e300, "—", "100%"},
    };
    for (const auto& c : cases) {
        const auto editor = newEditor(c.temperature);
        EXPECT_EQ(editor.currentTemperatureText(), c.temperatureText) << c.name;
        EXPECT_EQ(editor.curveDemandText(), c.demandText) << c.name;
    }
    // Neighbours closer than 2 °C: the moved point lands on its predecessor and the curve is refused.
    auto crowded =
        CustomProfileEditorLogic(storedProfile("Crowded", {{50, 0.2}, {50.5, 0.3}, {51, 0.4}}), 80, {});
    // 80 °C is above the last point, so the preview shows that point's 40%.
    EXPECT_EQ(crowded.curveDemandText(), "40%");
    // The lower bound is 50 + 1 = 51 and the upper is 51 − 1 = 50. The upper one is applied last,
    // so the point lands on 50.
    crowded.setPointTemperature(1, 60);
    EXPECT_EQ(crowded.draft().points[1], (CustomCurvePoint{50, 0.3}));
    EXPECT_EQ(crowded.curveDemandText(), "—");
    EXPECT_FALSE(crowded.saveAllowed());
}

// Non-finite speeds are dropped. A finite speed outside the 64-bit range keeps its slot as "—".
// Values are joined by " · ", and 1350.5 rounds up to 1351.
TEST(CustomProfileEditorLogicTest, ShowsTheFiniteFanSpeedsRoundedHalvesAwayFromZero) {
    struct Case {
        const char* name;
        std::vector<double> fans;
        const char* text;
    } const cases[] = {
        {"three fans, one unread", {1200.4, nan, 1350.5}, "1200 · 1351 RPM"},
        {"one fan", {2500.5}, "2501 RPM"},
        {"no fans", {}, "—"},
        {"only NaN", {nan, nan}, "—"},
        {"infinite", {infinity, 900}, "900 RPM"},
        {"beyond a whole number", {1e300, 900}, "— · 900 RPM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(newEditor(std::nullopt, c.fans).observedRPMText(), c.text) << c.name;
    }
}

// Live readings replace both the temperature and the fan list, and the draft is compared before
// and after to show it is untouched.
TEST(CustomProfileEditorLogicTest, LiveReadingsChangeThePreviewAndNeverTheDraft) {
    auto editor = newEditor(60, {1000});
    editor.setName("Night");
    editor.setPointDemand(1, 0.5);
    const auto draft = editor.draft();
    editor.setLiveReadings(95, {2000, 2100});
    EXPECT_EQ(editor.draft(), draft);
    EXPECT_EQ(editor.currentTemperatureText(), "95°C");
    EXPECT_EQ(editor.observedRPMText(), "2000 · 2100 RPM");
    editor.setLiveReadings(std::nullopt, {});
    EXPECT_EQ(editor.currentTemperatureText(), "—");
    EXPECT_EQ(editor.draft(), draft);
}

// Row indices are zero-based and the shown numbers one-based. The slider position is demand in
// hundredths, so 2/3 gives 67. Index 4 is past the four balanced points.
TEST(CustomProfileEditorLogicTest, PointRowsNameEachPoint) {
    const auto editor = newEditor();
    ASSERT_EQ(editor.pointCount(), 4u);
    EXPECT_EQ(editor.pointNumberText(1), "2");
    EXPECT_EQ(editor.pointTemperatureText(1), "79°C"); // 78.67 °C, stored unrounded
    EXPECT_EQ(editor.pointTemperatureText(2), "85°C");
    EXPECT_EQ(editor.pointDemandText(1), "33%");
    EXPECT_EQ(editor.pointDemandText(3), "100%");
    EXPECT_EQ(editor.pointSliderPosition(2), 67);
    EXPECT_EQ(editor.removePointAccessibleName(0), "Remove point 1");
    // A row whose point is gone reads nothing.
    EXPECT_EQ(editor.pointNumberText(4), "");
    EXPECT_EQ(editor.pointTemperatureText(4), "");
    EXPECT_EQ(editor.pointDemandText(4), "");
    EXPECT_EQ(editor.pointSliderPosition(4), 0);
    EXPECT_FALSE(editor.canStepPointTemperatureUp(4));
}

// The step adds exactly 1 °C to the unrounded 78.67. A point at 61 between 60 and 62 has no room
// within the 1 °C spacing, and the ends stop at 30 and 110 °C.
TEST(CustomProfileEditorLogicTest, TheStepperMovesByWholeDegreesWithinTheNeighbours) {
    auto editor = newEditor();
    editor.stepPointTemperatureUp(1); // from 78.67, never rounded on the way
    EXPECT_EQ(editor.draft().points[1].temperatureCelsius, 72 + 20.0 / 3 + 1);
    EXPECT_EQ(editor.draft().points[1].normalizedDemand, 1.0 / 3.0);

    auto held = CustomProfileEditorLogic(storedProfile("Held", {{60, 0.2}, {61, 0.3}, {62, 0.4}}), 70, {});
    held.stepPointTemperatureUp(1);
    EXPECT_EQ(held.draft().points[1], (CustomCurvePoint{61, 0.3}));
    held.stepPointTemperatureDown(1);
    EXPECT_EQ(held.draft().points[1], (CustomCurvePoint{61, 0.3}));

    auto ends = CustomProfileEditorLogic(storedProfile("Ends", {{30, 0}, {110, 1}}), 70, {});
    EXPECT_FALSE(ends.canStepPointTemperatureDown(0));
    EXPECT_TRUE(ends.canStepPointTemperatureUp(0));
    EXPECT_FALSE(ends.canStepPointTemperatureUp(1));
    ends.stepPointTemperatureDown(0);
    ends.stepPointTemperatureUp(1);
    EXPECT_EQ(ends.draft().points, (Points{{30, 0}, {110, 1}}));
}

// The position is divided by 100 and clamped between the neighbours' demands and to 0–1. Point 2
// set to 0.4 is held at the previous point's 0.5. Temperatures stay as they were.
TEST(CustomProfileEditorLogicTest, TheSliderWritesHundredthsClampedBetweenTheNeighbours) {
    auto editor = newEditor();
    editor.setPointSliderPosition(1, 50); // above the next point's 2/3: stays below it
    EXPECT_EQ(editor.draft().points[1].normalizedDemand, 0.5);
    editor.setPointSliderPosition(2, 40); // below the previous point's 0.5
    EXPECT_EQ(editor.draft().points[2].normalizedDemand, 0.5);
    editor.setPointSliderPosition(3, 250);
    EXPECT_EQ(editor.draft().points[3].normalizedDemand, 1.0);
    editor.setPointSliderPosition(0, -5);
    EXPECT_EQ(editor.draft().points[0].normalizedDemand, 0.0);
    EXPECT_EQ(editor.draft().points[1].temperatureCelsius, 72 + 20.0 / 3);
    editor.setPointSliderPosition(9, 50); // no such point
    EXPECT_EQ(editor.pointCount(), 4u);
}

// The balanced curve has four points, so four additions reach the cap of eight. Removal stops at
// two.
TEST(CustomProfileEditorLogicTest, AddAndRemoveFollowTheDraftsLimits) {
    auto editor = newEditor();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(editor.canAddPoint());
        editor.addPoint();
    }
    EXPECT_EQ(editor.pointCount(), 8u);
    EXPECT_FALSE(editor.canAddPoint());
    editor.addPoint();
    EXPECT_EQ(editor.pointCount(), 8u);
    while (editor.canRemovePoint()) {
        editor.removePoint(0);
    }
    EXPECT_EQ(editor.pointCount(), 2u);
    editor.removePoint(1);
    EXPECT_EQ(editor.pointCount(), 2u);
}

// 52 °C is nearest 60, so point 1 is chosen. 20 °C is held 1 °C above point 0's 40.
TEST(CustomProfileEditorLogicTest, DraggingTheChartMovesTheDraftsPoint) {
    auto editor = CustomProfileEditorLogic(storedProfile("Drag", threePoints()), 70, {});
    editor.dragChanged(52, 0.3);
    EXPECT_EQ(editor.draggedPointIndex(), 1u);
    editor.dragChanged(20, 0.3);
    EXPECT_EQ(editor.draft().points[1], (CustomCurvePoint{41, 0.3}));
    editor.dragEnded();
    EXPECT_EQ(editor.draggedPointIndex(), std::nullopt);
}

// wholeNumber rounds half away from zero and accepts only results that fit a signed 64-bit
// integer. −2^63 is exact and accepted, as is the largest double below 2^63. 2^63, the next double
// below −2^63, NaN and infinities give no value. percentage shows "—" where the number cannot be
// shown.
TEST(ProfileNumberTextTest, RoundsInsideTheSigned64BitRangeOnly) {
    using ProfileNumberText::wholeNumber;
    EXPECT_EQ(wholeNumber(72.5), 73);
    EXPECT_EQ(wholeNumber(72.4), 72);
    EXPECT_EQ(wholeNumber(-0.5), -1);
    EXPECT_EQ(wholeNumber(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(wholeNumber(9223372036854774784.0), 9223372036854774784);
    EXPECT_EQ(wholeNumber(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(wholeNumber(-9223372036854777856.0), std::nullopt);
    EXPECT_EQ(wholeNumber(nan), std::nullopt);
    EXPECT_EQ(wholeNumber(-infinity), std::nullopt);

    using ProfileNumberText::percentage;
    EXPECT_EQ(percentage(0.456), "46%");
    EXPECT_EQ(percentage(0.125), "12%"); // halves to even, as the locale's percent format
    EXPECT_EQ(percentage(0.375), "38%");
    EXPECT_EQ(percentage(nan), "—");
    EXPECT_EQ(percentage(1e300), "—");
}

} // namespace
} // namespace orvella
