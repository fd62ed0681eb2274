/*
 * Checks CustomProfileDraft, the editable copy of a custom profile's id, name, assistance and
 * curve points. movePoint clamps a point between its neighbours and within the global ranges.
 * largestGapInsertion, addPoint and removePoint keep the count between two and eight. reseed
 * replaces the points from a built-in curve template only while the name could be saved.
 * validatedProfile turns the draft into a stored profile or refuses it. The helpers come from
 * CustomProfileTesting.hpp: threePoints is (40, 0.1), (60, 0.5), (80, 0.9), and draftWith defaults
 * the name to "My profile".
 */
#include "CustomProfileTesting.hpp"

#include <AppFeatures/CustomProfiles/CustomProfileDraft.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>
#include <string>

namespace orvella {
namespace {

using namespace custom_profile_testing;

// The index is signed so that the refusal test can pass −1.
struct MoveCase {
    const char* name;
    Points points;
    std::ptrdiff_t index;
    double temperature;
    double demand;
    Points expected;
};

// Temperature is held within 1 °C of each neighbour and within 30–110 °C, and demand between the
// neighbours' demands and within 0–1. For example, point 1 moved to (100, 0) becomes (79, 0.1): 80
// − 1 and the previous point's demand. A lone point is both first and last, so (200, −3) goes to
// (110, 0).
TEST(CustomProfileDraftTest, MovesAPointInsideItsNeighboursAndTheRanges) {
    const MoveCase cases[] = {
        {"past the next point", threePoints(), 1, 100, 0, {{40, 0.1}, {79, 0.1}, {80, 0.9}}},
        {"first below the range", threePoints(), 0, 10, -1, {{30, 0}, {60, 0.5}, {80, 0.9}}},
        {"last above the range", threePoints(), 2, 200, 2, {{40, 0.1}, {60, 0.5}, {110, 1}}},
        {"inside its bounds", threePoints(), 1, 55.25, 0.45, {{40, 0.1}, {55.25, 0.45}, {80, 0.9}}},
        {"onto the spacing below", threePoints(), 2, 61, 0.7, {{40, 0.1}, {60, 0.5}, {61, 0.7}}},
        // The bounds 51 and 50.5 cross: the upper one is applied last and wins.
        {"crossed bounds",
         {{50, 0.2}, {51, 0.3}, {51.5, 0.4}},
         1,
         60,
         0.3,
         {{50, 0.2}, {50.5, 0.3}, {51.5, 0.4}}},
        {"crossed bounds from below",
         {{50, 0.2}, {51, 0.3}, {51.5, 0.4}},
         1,
         0,
         0.3,
         {{50, 0.2}, {50.5, 0.3}, {51.5, 0.4}}},
        {"single point is first and last", {{60, 0.5}}, 0, 200, -3, {{110, 0}}},
    };
    for (const auto& c : cases) {
        auto draft = draftWith(c.points);
        draft.movePoint(c.index, c.temperature, c.demand);
        EXPECT_EQ(draft.points, c.expected) << c.name;
    }
}

// An index outside [0, count) or any non-finite value leaves every point untouched. An empty draft
// has no valid index at all.
TEST(CustomProfileDraftTest, IgnoresMovesItCannotHonour) {
    struct Case {
        const char* name;
        std::ptrdiff_t index;
        double temperature;
        double demand;
    } const cases[] = {
        {"index -1", -1, 50, 0.5},
        {"index equal to the count", 3, 50, 0.5},
        {"NaN temperature", 1, nan, 0.5},
        {"infinite demand", 1, 50, infinity},
        {"-infinite temperature", 0, -infinity, 0.5},
        {"NaN demand", 2, 90, nan},
    };
    for (const auto& c : cases) {
        auto draft = draftWith(threePoints());
        draft.movePoint(c.index, c.temperature, c.demand);
        EXPECT_EQ(draft.points, threePoints()) << c.name;
    }
    auto empty = draftWith({});
    empty.movePoint(0, 50, 0.5);
    EXPECT_TRUE(empty.points.empty());
}

// The new point is the midpoint of both coordinates of the widest gap, inserted at the upper
// neighbour's index. With 40–50 and 50–80, the second gap wins, giving index 2 and ((50+80)/2,
// (0.2+1)/2) = (65, 0.6). With fewer than two points there is no gap.
TEST(CustomProfileDraftTest, InsertsInTheMiddleOfTheWidestGapTheEarliestAmongEquals) {
    using Insertion = CustomProfileDraft::Insertion;
    EXPECT_EQ(draftWith({{40, 0}, {60, 0.5}, {80, 1}}).largestGapInsertion(), (Insertion{1, {50, 0.25}}));
    EXPECT_EQ(draftWith({{40, 0}, {50, 0.2}, {80, 1}}).largestGapInsertion(), (Insertion{2, {65, 0.6}}));
    EXPECT_EQ(draftWith({{60, 0.5}}).largestGapInsertion(), std::nullopt);
    EXPECT_EQ(draftWith({}).largestGapInsertion(), std::nullopt);
}

// Seven points 40–100 °C in steps of 10, with demand in steps of 0.1, have equal gaps, so the
// eighth goes between the first pair. At eight, addPoint does nothing. Out-of-range removals and
// removals at two points also do nothing.
TEST(CustomProfileDraftTest, AddsUpToEightPointsAndRemovesDownToTwo) {
    Points seven;
    for (int i = 0; i < 7; ++i) {
        seven.push_back({40.0 + 10 * i, 0.1 * i});
    }
    auto draft = draftWith(seven);
    EXPECT_TRUE(draft.canAddPoint());
    draft.addPoint();
    ASSERT_EQ(draft.points.size(), 8u);
    EXPECT_EQ(draft.points[1], (CustomCurvePoint{45, 0.05})); // equal gaps: the first pair
    EXPECT_FALSE(draft.canAddPoint());
    const auto eight = draft.points;
    draft.addPoint();
    EXPECT_EQ(draft.points, eight);

    auto three = draftWith(threePoints());
    EXPECT_TRUE(three.canRemovePoint());
    three.removePoint(3);
    three.removePoint(-1);
    EXPECT_EQ(three.points, threePoints());
    three.removePoint(1);
    EXPECT_EQ(three.points, (Points{{40, 0.1}, {80, 0.9}}));
    EXPECT_FALSE(three.canRemovePoint());
    three.removePoint(0);
    EXPECT_EQ(three.points, (Points{{40, 0.1}, {80, 0.9}}));
}

// A curve template spreads four points evenly over its range, with demand 0, 1/3, 2/3, 1. Calm's
// 78–96 °C gives steps of 6 °C. Name, assistance and id survive. A blank name, a 49-character
// name, or a template without a temperature curve leaves the whole draft equal to before.
TEST(CustomProfileDraftTest, ReseedsFromACurveTemplateWhenTheNameCouldBeSaved) {
    auto draft = draftWith(threePoints());
    draft.assistance = CustomCoolingAssistance::curveOnly;
    draft.reseed(CoolingProfile::calm);
    EXPECT_EQ(draft.points, (Points{{78, 0}, {84, 1.0 / 3.0}, {90, 2.0 / 3.0}, {96, 1}}));
    draft.reseed(CoolingProfile::aggressive);
    EXPECT_EQ(draft.points, (Points{{65, 0}, {72, 1.0 / 3.0}, {79, 2.0 / 3.0}, {86, 1}}));
    EXPECT_EQ(draft.name, "My profile");
    EXPECT_EQ(draft.assistance, CustomCoolingAssistance::curveOnly);
    EXPECT_EQ(draft.id, fixedID());

    struct Case {
        const char* name;
        std::string profileName;
        CoolingProfile templateProfile;
    } const refused[] = {
        {"blank name", "  \t ", CoolingProfile::calm},
        {"49 characters", std::string(49, 'x'), CoolingProfile::calm},
        {"system maximum", "My profile", CoolingProfile::systemMaximum},
        {"apple system", "My profile", CoolingProfile::appleSystem},
        {"custom", "My profile", CoolingProfile::custom},
    };
    for (const auto& c : refused) {
        auto unchanged = draftWith(threePoints(), c.profileName);
        const auto before = unchanged;
        unchanged.reseed(c.templateProfile);
        EXPECT_EQ(unchanged, before) << c.name;
    }
}

// A name that could be saved starts on the balanced curve with prediction assistance. An empty,
// blank or over-long name gets a fixed four-point curve instead, and the name is kept exactly as
// given.
TEST(CustomProfileDraftTest, NewProfileStartsBalancedOrFromTheFallbackPoints) {
    const auto named = CustomProfileDraft::newProfile(fixedID(), "My profile");
    EXPECT_EQ(named.id, fixedID());
    EXPECT_EQ(named.name, "My profile");
    EXPECT_EQ(named.assistance, CustomCoolingAssistance::predictionAssisted);
    EXPECT_EQ(named.points, balancedPoints());

    const Points fallback{{55, 0}, {70, 0.25}, {82, 0.65}, {92, 1.0}};
    for (const std::string& name : {std::string(), std::string("   "), std::string(49, 'x')}) {
        const auto draft = CustomProfileDraft::newProfile(fixedID(), name);
        EXPECT_EQ(draft.points, fallback) << '"' << name << '"';
        EXPECT_EQ(draft.name, name);
    }
}

// The copy validates back to a profile equal to the stored one, so editing without changes
// round-trips.
TEST(CustomProfileDraftTest, CopiesAStoredProfile) {
    const auto profile = storedProfile();
    const CustomProfileDraft draft(profile);
    EXPECT_EQ(draft.id, profile.id());
    EXPECT_EQ(draft.name, "Quiet");
    EXPECT_EQ(draft.assistance, CustomCoolingAssistance::curveOnly);
    EXPECT_EQ(draft.points, profile.curve().points());
    EXPECT_EQ(draft.validatedProfile(), profile);
}

// Only the produced profile's name is trimmed, and the draft keeps its blanks. 48 characters pass
// and 49 fail. Points must number two to eight and rise strictly in temperature, and demand must
// not fall. The last refused row has two points at 50.5 °C.
TEST(CustomProfileDraftTest, ValidatesIntoAProfileWithTheTrimmedName) {
    auto draft = draftWith(threePoints(), "  Quiet  ");
    draft.assistance = CustomCoolingAssistance::curveOnly;
    const auto profile = draft.validatedProfile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->name(), "Quiet");
    EXPECT_EQ(profile->version(), 2);
    EXPECT_EQ(profile->id(), fixedID());
    EXPECT_EQ(profile->assistance(), CustomCoolingAssistance::curveOnly);
    EXPECT_EQ(profile->curve().points(), threePoints());
    EXPECT_EQ(draft.name, "  Quiet  ");
    EXPECT_TRUE(draftWith(threePoints(), std::string(48, 'x')).validatedProfile());

    // Nine points at 40–48 °C, one over the limit of eight, with rising demand.
    Points nine;
    for (int i = 0; i < 9; ++i) {
        nine.push_back({40.0 + i, 0.1 * i});
    }
    struct Case {
        const char* name;
        std::string profileName;
        Points points;
    } const refused[] = {
        {"empty name", "", threePoints()},
        {"blank name", " \n ", threePoints()},
        {"49 characters", std::string(49, 'x'), threePoints()},
        {"one point", "Quiet", {{50, 0.5}}},
        {"nine points", "Quiet", nine},
        {"equal temperatures", "Quiet", {{50, 0.2}, {50, 0.4}}},
        {"falling demand", "Quiet", {{50, 0.4}, {60, 0.2}}},
        {"crossed after a move", "Quiet", {{50, 0.2}, {50.5, 0.3}, {50.5, 0.4}}},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(draftWith(c.points, c.profileName).validatedProfile(), std::nullopt) << c.name;
    }
}

// 50 °C ties between 40 and 60 and 70 °C between 60 and 80, and the lower index wins. Temperatures
// outside the points go to the nearest end point.
TEST(CustomProfileDraftTest, FindsTheNearestPointByTemperatureTheLowerIndexOnTies) {
    const auto draft = draftWith(threePoints());
    EXPECT_EQ(draft.nearestPointIndex(50), 0u);
    EXPECT_EQ(draft.nearestPointIndex(71), 2u);
    EXPECT_EQ(draft.nearestPointIndex(20), 0u);
    EXPECT_EQ(draft.nearestPointIndex(70), 1u);
    EXPECT_EQ(draft.nearestPointIndex(500), 2u);
    EXPECT_EQ(draftWith({}).nearestPointIndex(50), std::nullopt);
}

} // namespace
} // namespace orvella
