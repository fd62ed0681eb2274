// A smart-profile card: its marks for each combination of requested, effective and pending, its names, and
// clicks that reach its action only while it is enabled.
#include <AppWidgets/Cooling/CoolingProfileCard.hpp>
#include <AppWidgets/Kit/BusyIndicator.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace orvella::cooling_profile_card_tests {
namespace {

// Each case fixes the three flags and the marks that must follow. The spinner follows pending
// alone, and the check shows only when requested and not pending. The Active caption and the
// "Active" description follow effective even while pending, and the highlight follows requested
// alone.
TEST(CoolingProfileCard, ShowsTheMarksOfEachCombination) {
    struct Case {
        const char* name;
        bool requested;
        bool effective;
        bool pending;
        const char* accessibilityValue;
        bool spinner;
        bool check;
        bool activeCaption;
    };
    const Case cases[] = {
        {"neither", false, false, false, "Not selected", false, false, false},
        {"requested only", true, false, false, "Requested", false, true, false},
        {"effective only", false, true, false, "Active", false, false, true},
        {"requested and effective", true, true, false, "Active", false, true, true},
        {"pending wins over requested", true, false, true, "Requested", true, false, false},
        {"pending, requested and effective", true, true, true, "Active", true, false, true},
        {"pending alone", false, false, true, "Not selected", true, false, false},
    };
    // One card is reused for every case, so each setMarks call must replace every mark that the
    // previous case set, in either direction.
    CoolingProfileCard card(CoolingProfile::calm, {});
    card.resize(180, 110);
    // The card is shown because isVisible is false for an unshown widget, and processEvents lets
    // each change of marks take effect before the checks.
    card.show();
    for (const Case& c : cases) {
        card.setMarks(c.requested, c.effective, c.pending);
        QApplication::processEvents();
        EXPECT_EQ(card.accessibleDescription(), c.accessibilityValue) << c.name;
        EXPECT_EQ(card.progressMark()->isVisible(), c.spinner) << c.name;
        EXPECT_EQ(card.checkMark()->isVisible(), c.check) << c.name;
        EXPECT_EQ(card.activeCaption()->isVisible(), c.activeCaption) << c.name;
        EXPECT_EQ(card.presentation().isHighlighted(), c.requested) << c.name;
    }
}

TEST(CoolingProfileCard, CarriesTheProfilesNamesAndSymbol) {
    struct Case {
        CoolingProfile profile;
        const char* identifier;
        const char* title;
        const char* symbol;
    };
    const Case cases[] = {
        {CoolingProfile::calm, "cooling.profile.calm", "Calm", "leaf.fill"},
        {CoolingProfile::balanced, "cooling.profile.balanced", "Balanced", "scale.3d"},
        {CoolingProfile::aggressive, "cooling.profile.aggressive", "Aggressive", "snowflake"},
        {CoolingProfile::systemMaximum, "cooling.profile.systemMaximum", "System Max", "fan.fill"},
    };
    // Each profile's card carries a stable object name built from the profile's raw name and its
    // title as the accessible name. It also carries its symbol name as the property keyed by the
    // icon registry.
    for (const Case& c : cases) {
        const CoolingProfileCard card(c.profile, {});
        EXPECT_EQ(card.objectName(), c.identifier);
        EXPECT_EQ(card.accessibleName(), c.title);
        EXPECT_EQ(card.symbolLabel()->property(IconRegistry::symbolProperty).toString(), c.symbol);
    }
}

TEST(CoolingProfileCard, AClickRunsTheActionOnceUnlessDisabled) {
    int clicks = 0;
    // The action only counts calls, so a click delivered twice, once by a child label and once by
    // the card, would show as an extra count.
    CoolingProfileCard card(CoolingProfile::balanced, [&clicks] { ++clicks; });
    card.resize(180, 110);
    card.show();
    QApplication::processEvents();

    // A click on a label inside the card still reaches the card.
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.checkMark()->geometry().center());
    // The first click lands on a label inside the card and this one on a point inside the 180 by
    // 110 card. Two clicks must give exactly two calls.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(30, 60));
    EXPECT_EQ(clicks, 2);

    card.setMarks(true, true, false);
    // A disabled widget receives neither the mouse click nor the space key, so the count stays at
    // two.
    card.setEnabled(false);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(30, 60));
    QTest::keyClick(&card, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    // Disabled, it keeps its marks.
    EXPECT_TRUE(card.checkMark()->isVisible());
    EXPECT_TRUE(card.activeCaption()->isVisible());
}

} // namespace
} // namespace orvella::cooling_profile_card_tests
