// Custom profile fixtures.
#include <AppFeatures/CustomProfiles/Testing/CustomProfileFixtures.hpp>
#include <cstdio>

namespace orvella::test {

// The buffer holds 36 characters plus the terminator. `n` fills the last twelve hex digits, so 1
// ends in "000000000001". The parse result is dereferenced without a check.
UUID profileID(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "a1b2c3d4-e5f6-4a7b-8c9d-%012x", static_cast<unsigned>(n));
    return *UUID::parse(text);
}

// The curve is validated first and then the profile at the current version; either refusal throws
// out of this call.
CustomCoolingProfile customProfile(std::string_view name, std::vector<CustomCurvePoint> points, UUID id,
                                   CustomCoolingAssistance assistance) {
    return CustomCoolingProfile::validating(id, CustomCoolingProfile::currentVersion, name, assistance,
                                            CustomCurve::validating(std::move(points)));
}

// Only "Studio" is prediction assisted; the other two take the default, curve only.
std::vector<CustomCoolingProfile> threeProfiles() {
    return {
        customProfile("Quiet", {{60, 0}, {80, 0.4}, {95, 1}}, profileID(1)),
        customProfile("Studio", {{55, 0}, {70, 0.25}, {82, 0.65}, {92, 1}}, profileID(2),
                      CustomCoolingAssistance::predictionAssisted),
        customProfile("Render", {{50, 0.1}, {62, 0.3}, {72.5, 0.55}, {84, 0.8}, {90, 1}}, profileID(3)),
    };
}

// Eight points, the draft's maximumPointCount, so canAddPoint is false in an editor opened on it.
CustomCoolingProfile eightPointProfile() {
    return customProfile(
        "Long renders",
        {{40, 0}, {48, 0.05}, {56, 0.12}, {64, 0.22}, {72, 0.35}, {80, 0.55}, {88, 0.8}, {96, 1}},
        profileID(8), CustomCoolingAssistance::predictionAssisted);
}

// The pending intent selects "Render" while "Studio" is the selected custom profile.
CustomProfilesSectionInputs threeProfilesOneSelectedOnePending() {
    return {
        .profiles = threeProfiles(),
        .selectedProfileID = profileID(2),
        .requestedProfile = CoolingProfile::custom,
        .pendingIntent = CoolingIntent::selectCustomProfile(profileID(3)),
    };
}

} // namespace orvella::test
