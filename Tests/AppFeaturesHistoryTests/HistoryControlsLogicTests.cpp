// Which history control is enabled for which window, and what one press does.
#include <AppFeatures/History/HistoryControlsLogic.hpp>
#include <gtest/gtest.h>

namespace orvella::history_controls_logic_tests {
namespace {

using HistoryControlsLogic::applied;
using HistoryControlsLogic::isEnabled;

struct EnabledCase {
    const char* name;
    HistoryViewport viewport;
    std::array<bool, 6> enabled; // earlier, later, zoomOut, zoomIn, live, showAll
};

// Bounds go in before the preset, because a preset on a viewport without bounds leaves it
// unchanged, as the last test here checks.
HistoryViewport afterPreset(double lower, double upper, HistoryRangePreset preset) {
    HistoryViewport viewport(30);
    viewport.updateBounds(lower, upper);
    viewport.selectRecent(preset);
    return viewport;
}

// Twenty-four hours of a two-hour history already shows all of it, so only zoom in remains. The
// newest hour allows all but later and live, which would not move it. A 20-second history allows
// nothing, and a 30-second window in the middle allows all but zoom in.
TEST(HistoryControlsLogic, EnabledRulesPerWindow) {
    const std::array<EnabledCase, 5> cases{{
        {"empty", HistoryViewport(30), {false, false, false, false, false, false}},
        {"whole history",
         afterPreset(0, 7200, HistoryRangePreset::twentyFourHours),
         {false, false, false, true, false, false}},
        {"one hour at the newest end",
         afterPreset(0, 7200, HistoryRangePreset::oneHour),
         {true, false, true, true, false, true}},
        {"history shorter than the minimum span",
         afterPreset(0, 20, HistoryRangePreset::oneHour),
         {false, false, false, false, false, false}},
        {"window in the middle at the minimum span",
         HistoryViewport(30, TimeInterval{0, 100}, TimeInterval{40, 70}),
         {true, true, true, false, true, true}},
    }};
    for (const EnabledCase& c : cases) {
        for (std::size_t i = 0; i < allHistoryControls.size(); ++i) {
            EXPECT_EQ(isEnabled(allHistoryControls[i], c.viewport), c.enabled[i])
                << c.name << ": " << HistoryControlsLogic::text(allHistoryControls[i]).toStdString();
        }
    }
}

// Stepping earlier moves the window by 0.8 of its span, 2880 seconds for an hour, so earlier then
// later returns exactly to the live window. From 1000 to 4600 the earlier step stops at 0, and
// later then moves 0 to 3600 on to 2880.
TEST(HistoryControlsLogic, EarlierThenLaterReturnsToTheNewestEndButNotFromNearTheStart) {
    const HistoryViewport live = afterPreset(0, 86400, HistoryRangePreset::oneHour);
    EXPECT_EQ(applied(HistoryControl::later, applied(HistoryControl::earlier, live)), live);

    const HistoryViewport nearStart(30, TimeInterval{0, 86400}, TimeInterval{1000, 4600});
    const HistoryViewport back = applied(HistoryControl::later, applied(HistoryControl::earlier, nearStart));
    ASSERT_TRUE(back.visibleRange());
    EXPECT_NEAR(back.visibleRange()->lower, 2880, 1e-6);
}

// Zoom out divides the span by 0.67, about 5373 seconds, keeping the upper end at 86400, and zoom
// in leaves two thirds of an hour. Live moves an hour at the start to the newest hour, and show
// all fills the bounds.
TEST(HistoryControlsLogic, ZoomOutAtTheNewestEndKeepsTheNewestSample) {
    const HistoryViewport live = afterPreset(0, 86400, HistoryRangePreset::oneHour);
    const HistoryViewport out = applied(HistoryControl::zoomOut, live);
    ASSERT_TRUE(out.visibleRange());
    EXPECT_NEAR(out.visibleRange()->upper, 86400, 1e-6);
    EXPECT_NEAR(out.visibleRange()->span(), 3600 / 0.67, 1e-6);
    const HistoryViewport in = applied(HistoryControl::zoomIn, live);
    EXPECT_NEAR(in.visibleRange()->span(), 2400, 1e-6);
    EXPECT_EQ(
        applied(HistoryControl::live, HistoryViewport(30, TimeInterval{0, 86400}, TimeInterval{0, 3600}))
            .visibleRange(),
        (TimeInterval{82800, 86400}));
    EXPECT_EQ(applied(HistoryControl::showAll, live).visibleRange(), (TimeInterval{0, 86400}));
}

// A preset on a viewport without bounds returns it unchanged. The compact menu reads "Range"
// without a preset and the preset's short label after one.
TEST(HistoryControlsLogic, PresetsOnAnEmptyViewportDoNothingAndTheMenuReadsRange) {
    const HistoryViewport empty(30);
    EXPECT_EQ(applied(HistoryRangePreset::oneHour, empty), empty);
    EXPECT_EQ(HistoryControlsLogic::compactMenuTitle(empty), "Range");
    EXPECT_EQ(HistoryControlsLogic::compactMenuTitle(afterPreset(0, 86400, HistoryRangePreset::sixHours)),
              "6h");
    EXPECT_EQ(HistoryControlsLogic::presetAccessibleName(HistoryRangePreset::fifteenMinutes),
              "Show the most recent 15m");
}

} // namespace
} // namespace orvella::history_controls_logic_tests
