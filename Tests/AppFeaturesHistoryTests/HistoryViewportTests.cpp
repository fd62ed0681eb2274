// The history window's worked numbers: presets, pan, zoom, the follow rules and unusable input.
#include <AppFeatures/History/HistoryViewport.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::history_viewport_tests {
namespace {

// Unusable inputs; every test that passes one expects it to be ignored, never stored.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Reaches 0...86400 through updateBounds, so the window starts where the first-bounds rule puts
// it: the whole history.
HistoryViewport day() {
    HistoryViewport viewport(30);
    viewport.updateBounds(0, 86400);
    return viewport;
}

// Sets the full and visible ranges directly, skipping the follow rules that updateBounds applies.
HistoryViewport dayShowing(double lower, double upper) {
    return HistoryViewport(30, TimeInterval{0, 86400}, TimeInterval{lower, upper});
}

// Asserts first so a missing window is reported instead of dereferenced; the 1e-6 tolerance
// absorbs rounding in spans such as 86400 - 3600 / 0.67.
void expectVisible(const HistoryViewport& viewport, double lower, double upper) {
    ASSERT_TRUE(viewport.visibleRange());
    EXPECT_NEAR(viewport.visibleRange()->lower, lower, 1e-6);
    EXPECT_NEAR(viewport.visibleRange()->upper, upper, 1e-6);
}

// Each raw value must round-trip, and parsing is exact: a different capitalisation or an empty
// string gives no preset.
TEST(HistoryRangePreset, RawValuesDurationsAndTitlesInTableOrder) {
    const std::array<const char*, 4> raw{"fifteenMinutes", "oneHour", "sixHours", "twentyFourHours"};
    const std::array<double, 4> durations{900, 3600, 21600, 86400};
    const std::array<const char*, 4> titles{"15m", "1h", "6h", "24h"};
    for (std::size_t i = 0; i < 4; ++i) {
        const HistoryRangePreset preset = allHistoryRangePresets[i];
        EXPECT_EQ(rawValue(preset), raw[i]);
        EXPECT_EQ(historyRangePresetFromRawValue(raw[i]), preset);
        EXPECT_EQ(duration(preset), durations[i]);
        EXPECT_EQ(title(preset), titles[i]);
    }
    EXPECT_FALSE(historyRangePresetFromRawValue("OneHour"));
    EXPECT_FALSE(historyRangePresetFromRawValue(""));
}

// The 86400 span equals the twentyFourHours duration, so that preset matches; at the full range
// neither panning nor zooming out has room.
TEST(HistoryViewport, FirstBoundsShowTheWholeHistory) {
    const HistoryViewport viewport = day();
    EXPECT_EQ(viewport.fullRange(), (TimeInterval{0, 86400}));
    EXPECT_EQ(viewport.visibleRange(), (TimeInterval{0, 86400}));
    EXPECT_EQ(viewport.matchingPreset(), HistoryRangePreset::twentyFourHours);
    EXPECT_TRUE(viewport.isShowingAll());
    EXPECT_TRUE(viewport.isAtLiveEdge());
    EXPECT_FALSE(viewport.canPanEarlier());
    EXPECT_FALSE(viewport.canPanLater());
    EXPECT_FALSE(viewport.canZoomOut());
    EXPECT_TRUE(viewport.canZoomIn());
}

// The copy taken before the moves must still compare equal, so without bounds every move leaves
// all state untouched.
TEST(HistoryViewport, EmptyViewportIgnoresEveryMoveAndReportsNothing) {
    HistoryViewport viewport(30);
    const HistoryViewport empty = viewport;
    viewport.selectRecent(HistoryRangePreset::oneHour);
    viewport.pan(-0.8);
    viewport.zoom(2, 0.5);
    viewport.moveToLiveEdge();
    viewport.showAll();
    EXPECT_EQ(viewport, empty);
    EXPECT_FALSE(viewport.matchingPreset());
    EXPECT_FALSE(viewport.dateDomain());
    EXPECT_FALSE(viewport.canPanEarlier() || viewport.canPanLater() || viewport.canZoomOut() ||
                 viewport.canZoomIn() || viewport.isAtLiveEdge() || viewport.isShowingAll());
}

// An empty span, a reversed pair, NaN and infinite ends must leave both a viewport without bounds
// and one with a window equal to a freshly built twin.
TEST(HistoryViewport, UnusableBoundsChangeNothing) {
    const std::array<std::pair<double, double>, 6> bounds{
        {{5, 5}, {10, 5}, {nan, 10}, {0, nan}, {-infinity, 10}, {0, infinity}}};
    for (const auto& [lower, upper] : bounds) {
        HistoryViewport empty(30);
        empty.updateBounds(lower, upper);
        EXPECT_EQ(empty, HistoryViewport(30)) << lower << " " << upper;
        HistoryViewport ranged = dayShowing(100, 3700);
        ranged.updateBounds(lower, upper);
        EXPECT_EQ(ranged, dayShowing(100, 3700)) << lower << " " << upper;
    }
}

// Worked: oneHour ends at the upper bound, 86400 - 3600 = 82800. A pan of -0.8 moves 0.8 x 3600 =
// 2880, giving 79920...83520 with the span kept, so oneHour still matches. A pan that would pass
// 86400 or 0 is held at that edge with the span unchanged.
TEST(HistoryViewport, PresetsPanAndRestAtTheEnds) {
    HistoryViewport viewport = day();
    viewport.selectRecent(HistoryRangePreset::oneHour);
    expectVisible(viewport, 82800, 86400);
    EXPECT_EQ(viewport.matchingPreset(), HistoryRangePreset::oneHour);

    HistoryViewport earlier = viewport;
    earlier.pan(-0.8);
    expectVisible(earlier, 79920, 83520);
    EXPECT_EQ(earlier.matchingPreset(), HistoryRangePreset::oneHour);

    HistoryViewport later = viewport;
    later.pan(0.8);
    expectVisible(later, 82800, 86400);

    HistoryViewport start = dayShowing(0, 3600);
    start.pan(-0.8);
    expectVisible(start, 0, 3600);

    HistoryViewport unusable = viewport;
    unusable.pan(nan);
    unusable.pan(infinity);
    EXPECT_EQ(unusable, viewport);
}

// The window is clamped to the 3600-second history, and matchingPreset follows the visible span,
// so it reports oneHour rather than the preset that was asked for.
TEST(HistoryViewport, PresetLongerThanTheHistoryShowsItWhole) {
    HistoryViewport viewport(30);
    viewport.updateBounds(0, 3600);
    viewport.selectRecent(HistoryRangePreset::twentyFourHours);
    expectVisible(viewport, 0, 3600);
    EXPECT_EQ(viewport.matchingPreset(), HistoryRangePreset::oneHour);
}

// The factor divides the span, so above 1 narrows and below 1 widens; anchor is the fraction of
// the window, from its lower end, that stays in place.
struct ZoomCase {
    double factor;
    double anchor;
    double lower;
    double upper;
};

// Worked: 1.5 about 0.5 gives span 2400 centred on 84600, so 83400...85800. 0.67 widens to about
// 5373, which would pass 86400, so the window is held against the upper bound.
TEST(HistoryViewport, ZoomAboutAnchors) {
    const std::array<ZoomCase, 7> cases{{
        {1.5, 0.5, 82800 + 600, 86400 - 600},
        {0.67, 0.5, 86400 - 3600 / 0.67, 86400},
        {2, 1, 84600, 86400},
        {2, 0, 82800, 84600},
        {2, 0.5, 83700, 85500},
        {2, nan, 83700, 85500}, // a NaN anchor zooms about the centre
        {2, 7, 84600, 86400},   // anchors are clamped to 0...1
    }};
    for (const ZoomCase& c : cases) {
        HistoryViewport viewport = dayShowing(82800, 86400);
        viewport.zoom(c.factor, c.anchor);
        SCOPED_TRACE(testing::Message() << c.factor << " at " << c.anchor);
        expectVisible(viewport, c.lower, c.upper);
    }
}

// A 30-second window cannot narrow further, and zero, negative, NaN or infinite factors change
// nothing.
TEST(HistoryViewport, ZoomStopsAtTheMinimumSpanAndRefusesBadFactors) {
    HistoryViewport narrow = dayShowing(86370, 86400);
    EXPECT_FALSE(narrow.canZoomIn());
    narrow.zoom(2, 0.5);
    expectVisible(narrow, 86370, 86400);

    for (const double factor : {0.0, -1.0, nan, infinity, -infinity}) {
        HistoryViewport viewport = dayShowing(82800, 86400);
        viewport.zoom(factor, 0.5);
        EXPECT_EQ(viewport, dayShowing(82800, 86400)) << factor;
    }
    // The smallest subnormal factor widens the span far past the day, so the window is clamped to
    // the whole 0...86400.
    HistoryViewport subnormal = dayShowing(82800, 86400);
    subnormal.zoom(std::numeric_limits<double>::denorm_min(), 0.5);
    expectVisible(subnormal, 0, 86400);

    // A 10-second history is shown whole and is narrower than the 30-second window above, so zoom
    // is refused in both directions.
    HistoryViewport shortHistory(30);
    shortHistory.updateBounds(0, 10);
    EXPECT_FALSE(shortHistory.canZoomIn());
    EXPECT_FALSE(shortHistory.canZoomOut());
    shortHistory.zoom(0.5, 0.5);
    expectVisible(shortHistory, 0, 10);
}

struct FollowCase {
    const char* name;
    TimeInterval full;
    TimeInterval visible;
    TimeInterval bounds;
    TimeInterval expected;
};

// Worked: a window showing everything keeps doing so; one ending at the old upper bound keeps its
// 3600 span and ends at the new one, 82810...86410; one still inside the new bounds stays; one
// starting before the new lower bound 1000 slides to 1000...4600; a 3600 window over a 2000-second
// history becomes all of it.
TEST(HistoryViewport, NewBoundsFollowTheWindowsPlace) {
    const std::array<FollowCase, 5> cases{{
        {"whole history stays whole", {0, 86400}, {0, 86400}, {10, 86410}, {10, 86410}},
        {"live edge follows", {0, 86400}, {82800, 86400}, {10, 86410}, {82810, 86410}},
        {"elsewhere stays", {0, 86400}, {79920, 83520}, {10, 86410}, {79920, 83520}},
        {"elsewhere slides forward", {0, 86400}, {100, 3700}, {1000, 90000}, {1000, 4600}},
        {"longer than the new history", {0, 86400}, {0, 3600}, {5000, 7000}, {5000, 7000}},
    }};
    for (const FollowCase& c : cases) {
        HistoryViewport viewport(30, c.full, c.visible);
        viewport.updateBounds(c.bounds.lower, c.bounds.upper);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(viewport.fullRange(), c.bounds);
        expectVisible(viewport, c.expected.lower, c.expected.upper);
    }
}

// moveToLiveEdge keeps the 3600 span and ends it at 86400, which counts as the live edge without
// showing everything; showAll then widens it to the full range.
TEST(HistoryViewport, LiveEdgeAndShowAll) {
    HistoryViewport viewport = dayShowing(79920, 83520);
    EXPECT_FALSE(viewport.isAtLiveEdge());
    viewport.moveToLiveEdge();
    expectVisible(viewport, 82800, 86400);
    EXPECT_TRUE(viewport.isAtLiveEdge());
    EXPECT_FALSE(viewport.isShowingAll());
    viewport.showAll();
    expectVisible(viewport, 0, 86400);
}

// Bounds near 1.77e9 with a fractional end check rounding at large magnitudes: the span must come
// within 0.001 of 900 and still match fifteenMinutes.
TEST(HistoryViewport, EpochSizedTimesStillMatchPresets) {
    HistoryViewport viewport(30);
    viewport.updateBounds(1.77e9, 1.77e9 + 86400.123);
    viewport.selectRecent(HistoryRangePreset::fifteenMinutes);
    ASSERT_TRUE(viewport.visibleRange());
    EXPECT_NEAR(viewport.visibleRange()->span(), 900, 0.001);
    EXPECT_EQ(viewport.matchingPreset(), HistoryRangePreset::fifteenMinutes);
    EXPECT_TRUE(viewport.isAtLiveEdge());
}

// The span of -max...max overflows to infinity and the following pans and zooms push further;
// after these, and after huge pans and a tiny zoom on a one-hour window, each window must exist,
// hold no NaN and keep lower <= upper.
TEST(HistoryViewport, ExtremeInputsNeverStoreAReversedOrNaNWindow) {
    const double max = std::numeric_limits<double>::max();
    HistoryViewport viewport(30);
    viewport.updateBounds(-max, max);
    viewport.pan(max);
    viewport.zoom(std::numeric_limits<double>::denorm_min(), 0.5);
    viewport.zoom(max, 1);
    viewport.pan(-1e300);
    for (const HistoryViewport& v : {viewport, [] {
                                         HistoryViewport small = dayShowing(82800, 86400);
                                         small.pan(1e308);
                                         small.pan(-1e308);
                                         small.zoom(1e-308, 0.3);
                                         return small;
                                     }()}) {
        ASSERT_TRUE(v.visibleRange());
        EXPECT_FALSE(std::isnan(v.visibleRange()->lower));
        EXPECT_FALSE(std::isnan(v.visibleRange()->upper));
        EXPECT_LE(v.visibleRange()->lower, v.visibleRange()->upper);
    }
}

} // namespace
} // namespace orvella::history_viewport_tests
