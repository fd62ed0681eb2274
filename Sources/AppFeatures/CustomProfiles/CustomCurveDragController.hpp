// The drag rule of the custom curve chart, apart from any widget: the first change of a drag picks the
// point nearest in temperature to the pointer, and that point follows the pointer until the release.
#pragma once

#include <AppFeatures/CustomProfiles/CustomProfileDraft.hpp>
#include <cstddef>
#include <optional>

namespace orvella {

class CustomCurveDragController {
public:
    // The fixed axes of the chart the pointer is read against.
    static constexpr double minimumTemperatureCelsius = CustomProfileDraft::lowestTemperatureCelsius;
    static constexpr double maximumTemperatureCelsius = CustomProfileDraft::highestTemperatureCelsius;
    static constexpr double minimumDemand = 0;
    static constexpr double maximumDemand = 1;

    // One change of the drag, with the chart's values at the pointer (none where the chart gives none,
    // which changes nothing). The point is moved through the draft's clamping rules, so it stays between
    // its neighbours even when the pointer leaves the plot or passes another point.
    void dragChanged(std::optional<double> temperatureCelsius, std::optional<double> normalizedDemand,
                     CustomProfileDraft& draft);
    // The release: the next drag picks its point afresh.
    void dragEnded() { draggedPointIndex_.reset(); }

    std::optional<std::size_t> draggedPointIndex() const { return draggedPointIndex_; }

private:
    std::optional<std::size_t> draggedPointIndex_;
};

} // namespace orvella
