// The rules by which the custom profile editor changes its draft.
#include <AppFeatures/CustomProfiles/CustomProfileDraft.hpp>
#include <algorithm>
#include <cmath>
#include <utility>

namespace orvella {

CustomProfileDraft::CustomProfileDraft(UUID id, std::string name, CustomCoolingAssistance assistance,
                                       std::vector<CustomCurvePoint> points)
    : id(id), name(std::move(name)), assistance(assistance), points(std::move(points)) {}

// Copies the saved profile's ID, name, assistance and curve points, so edits change only the draft
// until validatedProfile builds a new profile from it.
CustomProfileDraft::CustomProfileDraft(const CustomCoolingProfile& profile)
    : CustomProfileDraft(profile.id(), profile.name(), profile.assistance(), profile.curve().points()) {}

// Starts prediction-assisted from the fallback points, then replaces them with the balanced
// template's curve; if that seeding fails, the fallback points remain.
CustomProfileDraft CustomProfileDraft::newProfile(UUID id, std::string name) {
    CustomProfileDraft draft(id, std::move(name), CustomCoolingAssistance::predictionAssisted,
                             std::vector<CustomCurvePoint>(fallbackPoints.begin(), fallbackPoints.end()));
    draft.reseed(CoolingProfile::balanced);
    return draft;
}

void CustomProfileDraft::movePoint(std::ptrdiff_t index, double temperatureCelsius, double normalizedDemand) {
    if (index < 0 || static_cast<std::size_t>(index) >= points.size()) {
        return;
    }
    if (!std::isfinite(temperatureCelsius) || !std::isfinite(normalizedDemand)) {
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    const bool first = i == 0;
    const bool last = i + 1 == points.size();
    const double lowerTemperature =
        first ? lowestTemperatureCelsius : points[i - 1].temperatureCelsius + neighbourSpacingCelsius;
    const double upperTemperature =
        last ? highestTemperatureCelsius : points[i + 1].temperatureCelsius - neighbourSpacingCelsius;
    const double lowerDemand = first ? 0.0 : points[i - 1].normalizedDemand;
    const double upperDemand = last ? 1.0 : points[i + 1].normalizedDemand;
    // The lower bound first, then the upper: when the bounds cross, the upper one is what remains.
    points[i] = CustomCurvePoint{
        std::min(upperTemperature, std::max(lowerTemperature, temperatureCelsius)),
        std::min(upperDemand, std::max(lowerDemand, normalizedDemand)),
    };
}

// Picks the widest temperature gap, keeping the earliest on a tie since only a strictly wider gap
// replaces it, and returns the midpoint of its two ends: points at 40, 60 and 90°C give gaps 20
// and 30, so index 2 at 75°C with the mean of the two demands.
std::optional<CustomProfileDraft::Insertion> CustomProfileDraft::largestGapInsertion() const {
    if (points.size() < 2) {
        return std::nullopt;
    }
    std::size_t widest = 0;
    double widestGap = points[1].temperatureCelsius - points[0].temperatureCelsius;
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
        const double gap = points[k + 1].temperatureCelsius - points[k].temperatureCelsius;
        if (gap > widestGap) {
            widest = k;
            widestGap = gap;
        }
    }
    const auto& below = points[widest];
    const auto& above = points[widest + 1];
    return Insertion{
        widest + 1,
        {(below.temperatureCelsius + above.temperatureCelsius) * 0.5,
         (below.normalizedDemand + above.normalizedDemand) * 0.5},
    };
}

// Nothing happens when canAddPoint refuses or when fewer than two points leave no gap to split.
void CustomProfileDraft::addPoint() {
    if (!canAddPoint()) {
        return;
    }
    if (const auto insertion = largestGapInsertion()) {
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(insertion->index), insertion->point);
    }
}

void CustomProfileDraft::removePoint(std::ptrdiff_t index) {
    if (!canRemovePoint() || index < 0 || static_cast<std::size_t>(index) >= points.size()) {
        return;
    }
    points.erase(points.begin() + index);
}

// Only the seeded curve's points are taken; the draft's ID, name and assistance stay as they are.
void CustomProfileDraft::reseed(CoolingProfile templateProfile) {
    try {
        points = CustomCoolingProfile::seeded(templateProfile, id, name, assistance).curve().points();
    } catch (const CustomCoolingProfileValidationException&) {
        // Not a curve template, or a name that could not be saved: the points stay.
    } catch (const CustomCurveValidationException&) {
    }
}

// Checks the points first, then the whole profile; a failure of either yields no profile rather
// than an exception.
std::optional<CustomCoolingProfile> CustomProfileDraft::validatedProfile() const {
    try {
        return CustomCoolingProfile::validating(id, CustomCoolingProfile::currentVersion, name, assistance,
                                                CustomCurve::validating(points));
    } catch (const CustomCurveValidationException&) {
        return std::nullopt;
    } catch (const CustomCoolingProfileValidationException&) {
        return std::nullopt;
    }
}

// Compares absolute temperature distances only, ignoring demand; the strict comparison keeps the
// lower index on a tie, so a pointer midway between points at 60 and 80°C picks the one at 60.
std::optional<std::size_t> CustomProfileDraft::nearestPointIndex(double temperatureCelsius) const {
    if (points.empty()) {
        return std::nullopt;
    }
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (std::abs(points[i].temperatureCelsius - temperatureCelsius) <
            std::abs(points[nearest].temperatureCelsius - temperatureCelsius)) {
            nearest = i;
        }
    }
    return nearest;
}

} // namespace orvella
