// Hover, tap, drag and pinch on a history chart, through bindings to a shared window and selection.
#include <AppFeatures/History/HistoryChartInteraction.hpp>
#include <gtest/gtest.h>

namespace orvella::history_chart_interaction_tests {
namespace {

// The state the chart's bindings read and write. It holds a viewport whose bounds are one day, 0
// to 86400, showing the last hour, 82800 to 86400, plus the current selection. viewportWrites
// counts calls to the viewport setter.
struct Shared {
    HistoryViewport viewport{30, TimeInterval{0, 86400}, TimeInterval{82800, 86400}};
    std::optional<double> selection;
    int viewportWrites = 0;

    // The bindings capture this, so the Shared must stay in place while the returned chart is
    // used. Either binding can be left out to test a chart without it.
    HistoryChartInteraction chart(std::vector<double> times, bool withViewport = true,
                                  bool withSelection = true) {
        std::optional<HistoryBinding<HistoryViewport>> viewportBinding;
        if (withViewport) {
            viewportBinding.emplace([this] { return viewport; },
                                    [this](const HistoryViewport& value) {
                                        viewport = value;
                                        ++viewportWrites;
                                    });
        }
        std::optional<HistoryBinding<std::optional<double>>> selectionBinding;
        if (withSelection) {
            selectionBinding.emplace([this] { return selection; },
                                     [this](const std::optional<double>& value) { selection = value; });
        }
        return HistoryChartInteraction(viewportBinding, selectionBinding, std::move(times));
    }
};

// Ties go to the earlier list element, not the smaller time: at 5, {0, 10} gives 0 but {10, 0}
// gives 10. In {0, 10, 4}, 4 wins at one away, and an empty list gives none.
TEST(HistoryChartInteraction, NearestTimeTiesGoToTheEarlierElement) {
    EXPECT_EQ(HistoryChartInteraction::nearestTime({0, 10}, 5), 0);
    EXPECT_EQ(HistoryChartInteraction::nearestTime({10, 0}, 5), 10);
    EXPECT_EQ(HistoryChartInteraction::nearestTime({0, 10, 4}, 5), 4);
    EXPECT_EQ(HistoryChartInteraction::nearestTime({}, 5), std::nullopt);
}

// The pointer's fraction of the width maps onto the visible hour: x 0 of 400 is 82800, x 200 is
// 84600, and x 400 is 86400. Here the sample at 90000 is never nearest.
TEST(HistoryChartInteraction, HoverSelectsTheNearestSampleAcrossTheWindow) {
    Shared shared;
    auto chart = shared.chart({80000, 82800, 84600, 86400, 90000});
    chart.hover(0, 400);
    EXPECT_EQ(shared.selection, 82800);
    chart.hover(-20, 400); // left of the plot: clamped
    EXPECT_EQ(chart.pointerFraction(), 0);
    chart.hover(400, 400);
    EXPECT_EQ(shared.selection, 86400);
    chart.hover(200, 400);
    EXPECT_EQ(shared.selection, 84600);
    EXPECT_EQ(chart.pointerFraction(), 0.5);
    // A sample outside the window is selected when it is the nearest.
    Shared wide;
    auto outside = wide.chart({70000});
    outside.tap(100, 400);
    EXPECT_EQ(wide.selection, 70000);
}

// Without a viewport binding the chart is not interactive. No gesture selects or writes, and the
// pointer fraction stays at its 0.5 default.
TEST(HistoryChartInteraction, WithoutAViewportNothingHappens) {
    Shared shared;
    auto chart = shared.chart({82800, 86400}, false);
    chart.hover(10, 400);
    chart.tap(10, 400);
    chart.dragChanged(200, 400);
    chart.magnifyChanged(2);
    EXPECT_FALSE(chart.isInteractive());
    EXPECT_EQ(shared.selection, std::nullopt);
    EXPECT_EQ(shared.viewportWrites, 0);
    EXPECT_EQ(chart.pointerFraction(), 0.5);
}

// Hovering at 100 of 400 gives 0.25. Dragging half the width moves the hour back 1800 seconds, to
// 81000 to 84600.
TEST(HistoryChartInteraction, WithoutASelectionBindingItPansZoomsAndTracksThePointer) {
    Shared shared;
    auto chart = shared.chart({82800, 86400}, true, false);
    chart.hover(100, 400);
    EXPECT_EQ(chart.pointerFraction(), 0.25);
    EXPECT_EQ(shared.selection, std::nullopt);
    chart.dragChanged(200, 400);
    EXPECT_EQ(shared.viewport.visibleRange(), (TimeInterval{81000, 84600}));
}

// HistoryViewport(30) built without intervals has no visible range for a hover to map onto.
TEST(HistoryChartInteraction, NoVisibleRangeOrNoSamplesSelectsNothing) {
    Shared empty;
    empty.viewport = HistoryViewport(30);
    auto chart = empty.chart({1, 2});
    chart.hover(10, 100);
    EXPECT_EQ(empty.selection, std::nullopt);
    Shared noSamples;
    auto bare = noSamples.chart({});
    bare.tap(10, 100);
    EXPECT_EQ(noSamples.selection, std::nullopt);
}

// Widths of 1 or less count as 1, so x 0.25 gives time 82800 + 0.25 × 3600 = 83700, which is
// nearer to 82800 than to 86400.
TEST(HistoryChartInteraction, NarrowPlotsCountAsOnePixelWide) {
    for (const double width : {0.0, 1.0, -5.0}) {
        Shared shared;
        auto chart = shared.chart({82800, 86400});
        chart.hover(0.25, width);
        EXPECT_EQ(chart.pointerFraction(), 0.25) << width;
        EXPECT_EQ(shared.selection, 82800) << width;
    }
}

// Each step is measured from the press point against the window at the drag's start. So 300 of 400
// px is 0.75 × 3600 = 2700 seconds earlier, giving 80100 to 83700, not a step from the previous
// window.
TEST(HistoryChartInteraction, DragPansFromTheWindowAtItsStart) {
    Shared shared;
    auto chart = shared.chart({82800, 86400});
    chart.dragChanged(200, 400); // half the width to the right: 30 minutes earlier
    EXPECT_EQ(shared.viewport.visibleRange(), (TimeInterval{81000, 84600}));
    chart.dragChanged(300, 400);
    EXPECT_EQ(shared.viewport.visibleRange(), (TimeInterval{80100, 83700}));
    chart.dragChanged(0, 400); // back to the press point: the starting window exactly
    EXPECT_EQ(shared.viewport.visibleRange(), (TimeInterval{82800, 86400}));
    chart.dragChanged(200, 400);
    // dragEnded makes the current window the start of the next drag, which moves 81000 to 84600
    // back a further 1800 seconds.
    chart.dragEnded();
    chart.dragChanged(200, 400); // a new drag starts from the new window
    EXPECT_EQ(shared.viewport.visibleRange(), (TimeInterval{79200, 82800}));
}

// Scale is taken from the gesture start, not from the last step. At 1.5 the hour becomes 2400
// seconds about its centre 84600 (83400 to 85800), and at 2 it becomes 1800 seconds from that same
// start (83700 to 85500).
TEST(HistoryChartInteraction, PinchZoomsCumulativelyAboutThePointer) {
    Shared shared;
    auto chart = shared.chart({82800, 86400});
    chart.magnifyChanged(1.5); // no hover yet: about the centre
    EXPECT_EQ(shared.viewport.visibleRange(), (TimeInterval{83400, 85800}));
    chart.magnifyChanged(2);
    EXPECT_EQ(shared.viewport.visibleRange(), (TimeInterval{83700, 85500}));
    chart.magnifyEnded();
    shared.viewport = HistoryViewport{30, TimeInterval{0, 86400}, TimeInterval{82800, 86400}};
    // Hovering at the right edge anchors the zoom at 86400, so scale 2 keeps that end and gives
    // 84600 to 86400.
    chart.hover(400, 400);
    chart.magnifyChanged(2);
    EXPECT_EQ(shared.viewport.visibleRange(), (TimeInterval{84600, 86400}));
}

// A 5 px move (a 3-4-5 triangle) stays under the drag threshold, so the release at x 14 is a tap.
// That is fraction 0.035, time 82926, and nearest sample 82800.
TEST(HistoryChartInteraction, PointerEventsBecomeHoverTapAndDrag) {
    Shared shared;
    auto chart = shared.chart({82800, 84600, 86400});
    chart.pointerPressed({10, 50});
    chart.pointerMoved({14, 53}, true, 400); // 5 px: not yet a drag
    EXPECT_EQ(shared.viewportWrites, 0);
    chart.pointerReleased({14, 53}, 400); // so the release is a tap
    EXPECT_EQ(shared.selection, 82800);
    EXPECT_EQ(shared.viewportWrites, 0);

    chart.pointerPressed({10, 50});
    chart.pointerMoved({10, 56}, true, 400); // 6 px straight down starts a drag without panning
    EXPECT_TRUE(chart.isDragging());
    chart.pointerMoved({210, 56}, true, 400);
    EXPECT_EQ(shared.viewport.visibleRange(), (TimeInterval{81000, 84600}));
    shared.selection.reset();
    chart.pointerReleased({210, 56}, 400);
    EXPECT_FALSE(chart.isDragging());
    EXPECT_EQ(shared.selection, std::nullopt); // the end of a drag is no tap

    // A move without the button down acts as a hover, so x 0 selects the first sample, 82800.
    chart.pointerMoved({0, 10}, false, 400);
    EXPECT_EQ(shared.selection, 82800);
}

} // namespace
} // namespace orvella::history_chart_interaction_tests
