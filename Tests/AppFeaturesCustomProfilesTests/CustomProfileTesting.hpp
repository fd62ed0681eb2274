// Drafts and profiles the custom profile tests share.
#pragma once

#include <AppFeatures/CustomProfiles/CustomProfileDraft.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <DomainModels/CustomCurve.hpp>
#include <Platform/UUID/UUID.hpp>
#include <QtCore/QString>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace orvella {

inline void PrintTo(const CustomCurvePoint& point, std::ostream* out) {
    *out << "(" << point.temperatureCelsius << ", " << point.normalizedDemand << ")";
}

namespace custom_profile_testing {

using Points = std::vector<CustomCurvePoint>;

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

inline UUID fixedID(const char* text = "6F9619FF-8B86-D011-B42D-00C04FC964FF") {
    return *UUID::parse(text);
}

// A draft holding exactly these points (no seeding involved).
inline CustomProfileDraft draftWith(Points points, std::string name = "My profile") {
    auto draft = CustomProfileDraft::newProfile(fixedID(), std::move(name));
    draft.points = std::move(points);
    return draft;
}

inline Points threePoints() {
    return {{40, 0.1}, {60, 0.5}, {80, 0.9}};
}

// The balanced band 72-92 °C seeded as the records do it.
inline Points balancedPoints() {
    return {{72, 0}, {72 + 20.0 / 3, 1.0 / 3.0}, {72 + 40.0 / 3, 2.0 / 3.0}, {92, 1}};
}

inline CustomCoolingProfile storedProfile(const char* name = "Quiet",
                                          Points points = {{50, 0}, {65, 0.4}, {90, 1}},
                                          UUID id = fixedID()) {
    return CustomCoolingProfile::validating(id, CustomCoolingProfile::currentVersion, name,
                                            CustomCoolingAssistance::curveOnly,
                                            CustomCurve::validating(std::move(points)));
}

} // namespace custom_profile_testing
} // namespace orvella

// Failures show the text rather than its UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
