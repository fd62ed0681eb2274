// The profile cards: each profile's look, and the marks of requested, effective and pending together.
#include <AppFeatures/Cooling/CoolingProfileButtonPresentation.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvella::cooling_profile_button_presentation_tests {
namespace {

using Mark = CoolingProfileButtonPresentation::TrailingMark;

struct LookCase {
    CoolingProfile profile;
    std::string title;
    std::string symbol;
    PresentationTint tint;
    std::string detail;
    std::string identifier;
};

TEST(CoolingProfileButtonPresentationTest, EachProfileHasItsLook) {
    const std::vector<LookCase> cases{
        {CoolingProfile::appleSystem, "Apple System", "apple.logo", PresentationTint::secondary,
         "Managed by macOS", "cooling.profile.appleSystem"},
        {CoolingProfile::systemMaximum, "System Max", "fan.fill", PresentationTint::red,
         "Maximum cooling continuously", "cooling.profile.systemMaximum"},
        {CoolingProfile::calm, "Calm", "leaf.fill", PresentationTint::blue, "Temperature curve 78–96°C",
         "cooling.profile.calm"},
        {CoolingProfile::balanced, "Balanced", "scale.3d", PresentationTint::green,
         "Temperature curve 72–92°C", "cooling.profile.balanced"},
        {CoolingProfile::aggressive, "Aggressive", "snowflake", PresentationTint::orange,
         "Temperature curve 65–86°C", "cooling.profile.aggressive"},
        {CoolingProfile::custom, "Custom", "slider.horizontal.3", PresentationTint::purple,
         "Your temperature curve", "cooling.profile.custom"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.identifier);
        const CoolingProfileButtonPresentation card(row.profile, false, false, false);
        EXPECT_EQ(card.title().toStdString(), row.title);
        EXPECT_EQ(card.symbol().toStdString(), row.symbol);
        EXPECT_EQ(card.tint(), row.tint);
        EXPECT_EQ(card.detail().toStdString(), row.detail);
        EXPECT_EQ(card.identifier().toStdString(), row.identifier);
    }
}

struct MarkCase {
    bool requested;
    bool effective;
    bool pending;
    Mark mark;
    std::string accessibilityValue;
};

TEST(CoolingProfileButtonPresentationTest, MarksOfRequestedEffectiveAndPending) {
    const std::vector<MarkCase> cases{
        {false, false, false, Mark::none, "Not selected"},
        {true, false, false, Mark::checkmark, "Requested"},
        {false, true, false, Mark::none, "Active"},
        {true, true, false, Mark::checkmark, "Active"},
        {true, false, true, Mark::progress, "Requested"},
        {true, true, true, Mark::progress, "Active"},
        {false, false, true, Mark::progress, "Not selected"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "requested " << row.requested << ", effective " << row.effective
                                        << ", pending " << row.pending);
        const CoolingProfileButtonPresentation card(CoolingProfile::calm, row.requested, row.effective,
                                                    row.pending);
        EXPECT_EQ(card.trailingMark(), row.mark);
        EXPECT_EQ(card.accessibilityValue().toStdString(), row.accessibilityValue);
        // The tint and border follow the request alone, also under a pending spinner.
        EXPECT_EQ(card.isHighlighted(), row.requested);
        EXPECT_EQ(card.showsActiveCaption(), row.effective);
    }
    EXPECT_EQ(CoolingProfileButtonPresentation(CoolingProfile::calm, false, true, false)
                  .activeCaption()
                  .toStdString(),
              "Active");
}

} // namespace
} // namespace orvella::cooling_profile_button_presentation_tests
