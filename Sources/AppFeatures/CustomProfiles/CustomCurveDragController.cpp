// Picking and moving the dragged point of the custom curve chart.
#include <AppFeatures/CustomProfiles/CustomCurveDragController.hpp>

namespace orvella {

void CustomCurveDragController::dragChanged(std::optional<double> temperatureCelsius,
                                            std::optional<double> normalizedDemand,
                                            CustomProfileDraft& draft) {
    if (!temperatureCelsius || !normalizedDemand) {
        return;
    }
    if (!draggedPointIndex_) {
        draggedPointIndex_ = draft.nearestPointIndex(*temperatureCelsius);
    }
    if (draggedPointIndex_) {
        // A point removed since the drag began is a stale index, which movePoint ignores.
        draft.movePoint(static_cast<std::ptrdiff_t>(*draggedPointIndex_), *temperatureCelsius,
                        *normalizedDemand);
    }
}

} // namespace orvella
