// The editable working copy of one custom cooling profile while its editor is open: kept in the shape a
// saved curve needs as points move, validated into a profile only when the user saves.
#pragma once

#include <DomainModels/CoolingProfile.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <DomainModels/CustomCurve.hpp>
#include <Platform/UUID/UUID.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella {

struct CustomProfileDraft {
    static constexpr double lowestTemperatureCelsius = 30;
    static constexpr double highestTemperatureCelsius = 110;
    // Kept to each neighbour when a point moves.
    static constexpr double neighbourSpacingCelsius = 1;
    static constexpr std::size_t maximumPointCount = 8;
    static constexpr std::size_t minimumPointCount = 2;
    // The points of a new draft whose name cannot seed the balanced curve.
    static constexpr std::array<CustomCurvePoint, 4> fallbackPoints{
        {{55, 0}, {70, 0.25}, {82, 0.65}, {92, 1.0}}};

    UUID id;
    // Exactly as typed; trimmed and checked only by validatedProfile().
    std::string name;
    CustomCoolingAssistance assistance = CustomCoolingAssistance::predictionAssisted;
    // In list order, which is rising temperature order.
    std::vector<CustomCurvePoint> points;

    explicit CustomProfileDraft(const CustomCoolingProfile& profile);
    // Prediction assisted, with the balanced curve when the name can seed it, else the fallback points.
    static CustomProfileDraft newProfile(UUID id, std::string name);

    // Moves point `index` to the temperature and demand, clamped between its neighbours (1 °C from each,
    // demand between theirs) and to 30-110 °C and 0-1. An index out of range or a value that is not finite
    // changes nothing. Where the neighbours are less than 2 °C apart the upper temperature bound wins.
    void movePoint(std::ptrdiff_t index, double temperatureCelsius, double normalizedDemand);

    struct Insertion {
        std::size_t index;
        CustomCurvePoint point;
        friend bool operator==(const Insertion&, const Insertion&) = default;
    };
    // The middle of the widest gap between neighbours (the earliest among equals), to be inserted at
    // `index`; none with fewer than two points.
    std::optional<Insertion> largestGapInsertion() const;

    bool canAddPoint() const { return points.size() < maximumPointCount; }
    // Inserts largestGapInsertion() while there is room.
    void addPoint();
    bool canRemovePoint() const { return points.size() > minimumPointCount; }
    void removePoint(std::ptrdiff_t index);

    // Replaces the points by the template's seeded curve; a template other than calm, balanced or
    // aggressive, or a name that could not be saved, leaves the draft unchanged.
    void reseed(CoolingProfile templateProfile);

    // The profile to save (version 2, the name trimmed); none when the name or the curve is refused.
    std::optional<CustomCoolingProfile> validatedProfile() const;

    // The point nearest in temperature alone, the lower index on equal distances; none without points.
    std::optional<std::size_t> nearestPointIndex(double temperatureCelsius) const;

    friend bool operator==(const CustomProfileDraft&, const CustomProfileDraft&) = default;

private:
    CustomProfileDraft(UUID id, std::string name, CustomCoolingAssistance assistance,
                       std::vector<CustomCurvePoint> points);
};

} // namespace orvella
