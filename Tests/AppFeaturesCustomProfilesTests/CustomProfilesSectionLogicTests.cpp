/*
 * Checks the custom profiles section's logic without a view. It covers when a listed profile
 * counts as selected or pending, the one-line curve summary, the rows built from
 * CustomProfilesSectionInputs, the limit on new profiles, the delete confirmation texts, and the
 * targets object that holds the editor and deletion subjects. Profiles come from storedProfile
 * with fixed IDs, so identifiers and names compare as exact strings. quiet() and night() build a
 * fresh, equal value on each call, and several checks compare such copies by value.
 */
#include "CustomProfileTesting.hpp"

#include <AppFeatures/CustomProfiles/CustomProfilesSectionLogic.hpp>
#include <DomainModels/CoolNowDuration.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace orvella {
namespace {

using namespace custom_profile_testing;
using Mark = CustomProfileRow::TrailingMark;

// The two IDs let rows and intents tell the profiles apart. The select identifier expected below
// spells quietID in upper case, so IDs are printed in that form whatever case they were parsed
// from.
const UUID quietID = fixedID("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const UUID nightID = fixedID("11111111-2222-4333-8444-555555555555");

CustomCoolingProfile quiet() {
    return storedProfile("Quiet", {{55, 0}, {70, 0.25}, {82, 0.65}, {92, 1}}, quietID);
}

// The two points lie 0.1 °C apart, and both round to 73 °C, so a summary can show the same
// temperature at both ends.
CustomCoolingProfile night() {
    return storedProfile("Night", {{72.5, 0.1}, {72.6, 0.9}}, nightID);
}

// A row is selected only when its ID equals the selected ID and the requested profile is custom.
// An absent request counts as not selected even when the IDs match.
TEST(CustomProfilesSectionLogicTest, ARowIsSelectedOnlyWhileTheCustomProfileIsRequested) {
    using SL = std::optional<CoolingProfile>;
    struct Case {
        const char* name;
        std::optional<UUID> selected;
        SL requested;
        bool expected;
    } const cases[] = {
        {"selected and requested", quietID, CoolingProfile::custom, true},
        {"selected while balanced is requested", quietID, CoolingProfile::balanced, false},
        {"selected without a control state", quietID, std::nullopt, false},
        {"another profile selected", nightID, CoolingProfile::custom, false},
        {"none selected", std::nullopt, CoolingProfile::custom, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CustomProfilesSectionLogic::isSelected(quiet(), c.selected, c.requested), c.expected)
            << c.name;
    }
}

// An intent is pending for a row only when it is a save, select or delete carrying this profile's
// ID. Intents without a custom profile ID never count.
TEST(CustomProfilesSectionLogicTest, AnIntentIsPendingForTheProfileItSavesSelectsOrDeletes) {
    struct Case {
        const char* name;
        std::optional<CoolingIntent> intent;
        bool expected;
    } const cases[] = {
        {"nothing pending", std::nullopt, false},
        {"saving it", CoolingIntent::saveCustomProfile(quiet()), true},
        {"saving a new profile", CoolingIntent::saveCustomProfile(night()), false},
        {"selecting it", CoolingIntent::selectCustomProfile(quietID), true},
        {"selecting another", CoolingIntent::selectCustomProfile(nightID), false},
        {"deleting it", CoolingIntent::deleteCustomProfile(quietID), true},
        {"a built-in profile", CoolingIntent::selectProfile(CoolingProfile::custom), false},
        {"Cool Now", CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes), false},
        {"returning to the system", CoolingIntent::returnToAppleSystem(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CustomProfilesSectionLogic::isPending(quiet(), c.intent), c.expected) << c.name;
    }
}

// The summary joins the first and last points, rounding temperature to whole degrees and demand to
// whole percent. For example, 72.4 gives 72, 0.333 gives 33%, 109.5 gives 110, and 0.996 gives
// 100%.
TEST(CustomProfilesSectionLogicTest, SummarisesTheFirstAndLastPoints) {
    EXPECT_EQ(CustomProfilesSectionLogic::curveSummary(quiet().curve()), "55°C · 0% → 92°C · 100%");
    EXPECT_EQ(CustomProfilesSectionLogic::curveSummary(night().curve()), "73°C · 10% → 73°C · 90%");
    const auto lower = CustomCurve::validating({{72.4, 0.333}, {109.5, 0.996}});
    EXPECT_EQ(CustomProfilesSectionLogic::curveSummary(lower), "72°C · 33% → 110°C · 100%");
}

// Night is listed first although quiet is selected, so rows follow the input list and are not
// reordered.
TEST(CustomProfilesSectionLogicTest, RowsKeepTheListOrderAndShowPendingOverSelected) {
    CustomProfilesSectionInputs inputs{
        .profiles = {night(), quiet()},
        .selectedProfileID = quietID,
        .requestedProfile = CoolingProfile::custom,
    };
    auto rows = CustomProfilesSectionLogic::rows(inputs);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, nightID);
    // The name sits between U+2068 and U+2069 isolate marks, so its text direction stays separate
    // from the text around it.
    EXPECT_EQ(rows[0].name, u"\u2068Night\u2069");
    EXPECT_EQ(rows[0].trailingMark, Mark::none);
    EXPECT_FALSE(rows[0].selected);
    EXPECT_EQ(rows[1].curveSummary, "55°C · 0% → 92°C · 100%");
    EXPECT_TRUE(rows[1].selected);
    EXPECT_EQ(rows[1].trailingMark, Mark::selected);
    EXPECT_TRUE(rows[1].selectEnabled);
    EXPECT_EQ(rows[1].selectIdentifier, "custom-profile.select.0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_TRUE(CustomProfilesSectionLogic::actionsMenuEnabled(inputs));

    // With a select intent pending for quiet and the section disabled, the row stays selected but
    // its mark turns to pending. Every select button and the actions menu turn off.
    inputs.pendingIntent = CoolingIntent::selectCustomProfile(quietID);
    inputs.disabled = true;
    rows = CustomProfilesSectionLogic::rows(inputs);
    EXPECT_TRUE(rows[1].selected);
    EXPECT_EQ(rows[1].trailingMark, Mark::pending);
    EXPECT_FALSE(rows[0].selectEnabled);
    EXPECT_FALSE(rows[1].selectEnabled);
    EXPECT_FALSE(CustomProfilesSectionLogic::actionsMenuEnabled(inputs));
    // "New profile" stays available while an intent is pending and the select buttons are off.
    EXPECT_TRUE(CustomProfilesSectionLogic::canCreateProfile(inputs));
}

// The pending save names night, which is not listed, so quiet's row shows no mark. The menus still
// go off because any pending intent disables them.
TEST(CustomProfilesSectionLogicTest, AnyPendingIntentDisablesTheActionsMenusEvenForAnUnlistedProfile) {
    const CustomProfilesSectionInputs inputs{
        .profiles = {quiet()},
        .pendingIntent = CoolingIntent::saveCustomProfile(night()),
    };
    EXPECT_EQ(CustomProfilesSectionLogic::rows(inputs)[0].trailingMark, Mark::none);
    EXPECT_FALSE(CustomProfilesSectionLogic::actionsMenuEnabled(inputs));
}

// Eleven profiles with distinct random IDs still allow a new one. The twelfth blocks creation and
// the thirteenth keeps it blocked, so creation needs a count of at most eleven.
TEST(CustomProfilesSectionLogicTest, NewProfileIsOfferedUpToElevenProfiles) {
    CustomProfilesSectionInputs inputs;
    EXPECT_TRUE(CustomProfilesSectionLogic::canCreateProfile(inputs));
    EXPECT_TRUE(CustomProfilesSectionLogic::rows(inputs).empty());
    for (int i = 0; i < 11; ++i) {
        inputs.profiles.push_back(storedProfile("P", {{50, 0}, {60, 1}}, UUID::random()));
    }
    EXPECT_TRUE(CustomProfilesSectionLogic::canCreateProfile(inputs));
    inputs.profiles.push_back(quiet());
    EXPECT_FALSE(CustomProfilesSectionLogic::canCreateProfile(inputs));
    inputs.profiles.push_back(night());
    EXPECT_FALSE(CustomProfilesSectionLogic::canCreateProfile(inputs));
}

TEST(CustomProfilesSectionLogicTest, TheDeleteConfirmationNamesTheProfile) {
    const auto texts = CustomProfilesSectionLogic::deletionTexts(quiet());
    EXPECT_EQ(texts.title, "Delete this profile?");
    EXPECT_EQ(texts.confirmTitle, u"Delete \u2068Quiet\u2069");
    EXPECT_EQ(texts.cancelTitle, "Cancel");
    EXPECT_EQ(texts.message, u"The \u2068Quiet\u2069 curve will be removed from this Mac.");
    // A name is data: placeholders in it are not filled.
    const auto odd = CustomProfilesSectionLogic::deletionTexts(storedProfile("%1 %2", {{50, 0}, {60, 1}}));
    EXPECT_EQ(odd.confirmTitle, u"Delete \u2068%1 %2\u2069");
}

// Each openEditor call gets a new target ID even for the same profile, so a reopened editor is
// distinct from the last. A new-profile editor has no profile.
TEST(CustomProfilesSectionTargetsTest, EachEditorOpeningIsFreshAndADeletionIsConfirmedOnce) {
    CustomProfilesSectionTargets targets;
    targets.openEditor(quiet());
    const auto first = targets.editorTarget()->id;
    EXPECT_EQ(targets.editorTarget()->profile, quiet());
    targets.editorClosed();
    EXPECT_FALSE(targets.editorTarget());
    targets.openEditor(quiet());
    EXPECT_NE(targets.editorTarget()->id, first);
    targets.openNewProfileEditor();
    EXPECT_EQ(targets.editorTarget()->profile, std::nullopt);

    // The confirmation keeps its copy while the list changes under it.
    targets.requestDeletion(quiet());
    // requestDeletion keeps a copy of the profile. confirmDeletion hands back its ID once and
    // clears the target, so a second confirm returns nothing.
    EXPECT_EQ(targets.deletionTarget(), quiet());
    EXPECT_EQ(targets.confirmDeletion(), quietID);
    EXPECT_FALSE(targets.deletionTarget());
    EXPECT_EQ(targets.confirmDeletion(), std::nullopt);

    // Dismissing the confirmation drops the target, so a later confirm deletes nothing.
    targets.requestDeletion(night());
    targets.deletionDismissed();
    EXPECT_EQ(targets.confirmDeletion(), std::nullopt);
}

} // namespace
} // namespace orvella
