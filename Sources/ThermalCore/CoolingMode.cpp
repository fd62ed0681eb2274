// Raw values of the cooling modes and their correspondence with the cooling profiles.
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <ThermalCore/CoolingMode.hpp>

namespace orvella {

// The conversions below go by case name, so both tables must list the same cases in the same order.
static_assert([] {
    for (std::size_t i = 0; i < coolingModeCases.size(); ++i) {
        if (coolingModeCases[i].raw != coolingProfileCases[i].raw) {
            return false;
        }
    }
    return coolingModeCases.size() == coolingProfileCases.size();
}());

std::string_view rawValue(CoolingMode mode) {
    return rawValueIn(coolingModeCases, mode);
}

std::optional<CoolingMode> coolingModeFromRawValue(std::string_view raw) {
    return caseWithRawValue(coolingModeCases, raw);
}

CoolingProfile coolingProfile(CoolingMode mode) {
    return *coolingProfileFromRawValue(rawValue(mode));
}

CoolingMode coolingMode(CoolingProfile profile) {
    return *coolingModeFromRawValue(rawValue(profile));
}

void encodeValue(CodingValue& out, CoolingMode mode) {
    encodeValue(out, rawValue(mode));
}

CoolingMode decodeValue(const Decoder& in, As<CoolingMode>) {
    return decodeStringRawValue<CoolingMode>(in, "CoolingMode", coolingModeFromRawValue);
}

} // namespace orvella
