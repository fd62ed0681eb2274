// Stored custom profiles and list inputs built from a few values, for widget tests and screenshots.
#pragma once

#include <AppFeatures/CustomProfiles/CustomProfilesSectionLogic.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <DomainModels/CustomCurve.hpp>
#include <Platform/UUID/UUID.hpp>
#include <string_view>
#include <vector>

namespace orvella::test {

// A fixed identifier whose text has lower-case letters when written the usual way, numbered by `n`.
UUID profileID(int n);

// A validated profile (curve only) with these points; throws when the name or the curve is refused.
CustomCoolingProfile customProfile(std::string_view name, std::vector<CustomCurvePoint> points,
                                   UUID id = profileID(1),
                                   CustomCoolingAssistance assistance = CustomCoolingAssistance::curveOnly);

// Three profiles: "Quiet" (3 points), "Studio" (4 points), "Render" (5 points), numbered 1 to 3.
std::vector<CustomCoolingProfile> threeProfiles();
// The most points a curve may have, spread from 40 to 96 °C.
CustomCoolingProfile eightPointProfile();

// The list with "Studio" selected as the requested custom profile and "Render" being selected.
CustomProfilesSectionInputs threeProfilesOneSelectedOnePending();

} // namespace orvella::test
