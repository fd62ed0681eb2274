// The cooling behaviours as the policy knows them: case for case the user's cooling profiles.
#pragma once

#include <DomainModels/CoolingProfile.hpp>
#include <Platform/Coding/CodingValue.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella {

enum class CoolingMode : std::uint8_t { appleSystem, systemMaximum, calm, balanced, aggressive, custom };

inline constexpr EnumCaseTable<CoolingMode, std::string_view, 6> coolingModeCases{{
    {CoolingMode::appleSystem, "appleSystem"},
    {CoolingMode::systemMaximum, "systemMaximum"},
    {CoolingMode::calm, "calm"},
    {CoolingMode::balanced, "balanced"},
    {CoolingMode::aggressive, "aggressive"},
    {CoolingMode::custom, "custom"},
}};
static_assert(listsEveryCaseOnce(coolingModeCases));
inline constexpr std::array<CoolingMode, 6> allCoolingModes = allCasesIn(coolingModeCases);

// The case name; also the coded form.
std::string_view rawValue(CoolingMode mode);
// Exact, case-sensitive match of a case name.
std::optional<CoolingMode> coolingModeFromRawValue(std::string_view raw);

// The profile of the same case, and back.
CoolingProfile coolingProfile(CoolingMode mode);
CoolingMode coolingMode(CoolingProfile profile);

class Decoder;

void encodeValue(CodingValue& out, CoolingMode mode);
CoolingMode decodeValue(const Decoder& in, As<CoolingMode>);

} // namespace orvella
