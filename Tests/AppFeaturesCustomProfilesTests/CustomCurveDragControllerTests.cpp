/*
 * Checks that CustomCurveDragController picks the point nearest in temperature on the first change
 * of a drag, keeps that index until dragEnded, and moves the point through the draft, so the
 * draft's neighbour spacing and temperature and demand ranges clamp every move. The draft comes
 * from draftWith(threePoints()), whose points are (40, 0.1), (60, 0.5) and (80, 0.9). Later cases
 * check that a missing temperature or demand, an empty draft and an index left stale by a removal
 * move nothing.
 */
#include "CustomProfileTesting.hpp"

#include <AppFeatures/CustomProfiles/CustomCurveDragController.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

using namespace custom_profile_testing;

// The index is fixed by the first change alone. Later positions that lie nearer another point
// still move point 1, and only dragEnded lets a new drag choose again.
TEST(CustomCurveDragControllerTest, KeepsThePointChosenAtTheFirstChangeUntilRelease) {
    auto draft = draftWith(threePoints());
    CustomCurveDragController drag;
    EXPECT_EQ(drag.draggedPointIndex(), std::nullopt);

    drag.dragChanged(52, 0.3, draft); // 8 °C from point 1, 12 °C from point 0
    EXPECT_EQ(drag.draggedPointIndex(), 1u);
    // A demand of 0.3 lies between the neighbours' 0.1 and 0.9, so it is stored as given.
    EXPECT_EQ(draft.points[1], (CustomCurvePoint{52, 0.3}));
    drag.dragChanged(45, 0.3, draft); // now nearer point 0, still point 1
    EXPECT_EQ(draft.points[1], (CustomCurvePoint{45, 0.3}));
    drag.dragChanged(20, 0.3, draft); // stops one degree above point 0
    EXPECT_EQ(draft.points, (Points{{40, 0.1}, {41, 0.3}, {80, 0.9}}));
    EXPECT_EQ(drag.draggedPointIndex(), 1u);

    drag.dragEnded();
    EXPECT_EQ(drag.draggedPointIndex(), std::nullopt);
    // 79 °C is 1 °C from point 2 and 19 °C from point 1. The demand of 0.95 is above the previous
    // point's 0.9 and within 1, so it is kept.
    drag.dragChanged(79, 0.95, draft); // a fresh drag chooses afresh
    EXPECT_EQ(drag.draggedPointIndex(), 2u);
    EXPECT_EQ(draft.points[2], (CustomCurvePoint{79, 0.95}));
}

// 50 °C is 10 °C from both 40 and 60, and the tie goes to index 0. 70 °C ties between 60 and 80,
// goes to index 1, and its demand of 0.95 is held at the next point's 0.9. The end points clamp to
// the range 30–110 °C and to demand 0–1.
TEST(CustomCurveDragControllerTest, BreaksTiesTowardsTheLowerIndexAndClampsThroughTheDraft) {
    struct Case {
        const char* name;
        double temperature;
        double demand;
        std::size_t index;
        CustomCurvePoint point;
    } const cases[] = {
        {"equally far from points 0 and 1", 50, 0.05, 0, {50, 0.05}},
        {"equally far from points 1 and 2", 70, 0.95, 1, {70, 0.9}},
        {"last pulled past the range", 130, 1.5, 2, {110, 1}},
        {"first pulled below the range", 10, -0.5, 0, {30, 0}},
    };
    for (const auto& c : cases) {
        auto draft = draftWith(threePoints());
        CustomCurveDragController drag;
        drag.dragChanged(c.temperature, c.demand, draft);
        EXPECT_EQ(drag.draggedPointIndex(), c.index) << c.name;
        EXPECT_EQ(draft.points[c.index], c.point) << c.name;
    }
}

TEST(CustomCurveDragControllerTest, PositionsWithoutAValueChangeNothing) {
    auto draft = draftWith(threePoints());
    CustomCurveDragController drag;
    // Without a temperature, no nearest point can be found. Without a demand, the point cannot be
    // placed. Neither call chooses an index.
    drag.dragChanged(std::nullopt, 0.5, draft);
    drag.dragChanged(50, std::nullopt, draft);
    EXPECT_EQ(drag.draggedPointIndex(), std::nullopt);
    EXPECT_EQ(draft.points, threePoints());

    // An empty draft has no nearest point, so no index is chosen, and the next drag still starts
    // fresh.
    auto empty = draftWith({});
    drag.dragChanged(50, 0.5, empty);
    EXPECT_EQ(drag.draggedPointIndex(), std::nullopt);

    // A point removed during the drag leaves a stale index, which moves nothing.
    drag.dragChanged(79, 0.9, draft);
    // The drag chose index 2, and removing the last point leaves that index past the end.
    draft.points.pop_back();
    drag.dragChanged(60, 0.5, draft);
    EXPECT_EQ(draft.points, (Points{{40, 0.1}, {60, 0.5}}));
}

} // namespace
} // namespace orvella
