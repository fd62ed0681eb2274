// The cooling behaviours a user can ask for: the system's own control, maximum cooling, three built-in
// temperature curves, or the user's own curve.
#pragma once

#include <DomainModels/CoolingTemperatureBand.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella {

enum class CoolingProfile : std::uint8_t { appleSystem, systemMaximum, calm, balanced, aggressive, custom };

inline constexpr EnumCaseTable<CoolingProfile, std::string_view, 6> coolingProfileCases{{
    {CoolingProfile::appleSystem, "appleSystem"},
    {CoolingProfile::systemMaximum, "systemMaximum"},
    {CoolingProfile::calm, "calm"},
    {CoolingProfile::balanced, "balanced"},
    {CoolingProfile::aggressive, "aggressive"},
    {CoolingProfile::custom, "custom"},
}};
static_assert(listsEveryCaseOnce(coolingProfileCases));
inline constexpr std::array<CoolingProfile, 6> allCoolingProfiles = allCasesIn(coolingProfileCases);

// The order of the app's profile picker.
inline constexpr std::array<CoolingProfile, 4> smartCoolingProfiles{
    CoolingProfile::calm, CoolingProfile::balanced, CoolingProfile::aggressive,
    CoolingProfile::systemMaximum};

// The case name; it is also the stored and transmitted form.
std::string_view rawValue(CoolingProfile profile);
// Exact, case-sensitive match of a case name.
std::optional<CoolingProfile> coolingProfileFromRawValue(std::string_view raw);

// The band of the three curve profiles; nothing for the others.
std::optional<CoolingTemperatureBand> builtInTemperatureBand(CoolingProfile profile);

// Coded as the raw string; a string that names no case fails.
void encodeValue(CodingValue& out, CoolingProfile profile);
CoolingProfile decodeValue(const Decoder& in, As<CoolingProfile>);

} // namespace orvella
