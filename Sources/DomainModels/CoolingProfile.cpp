// Raw values and built-in bands of the cooling profiles.
#include <DomainModels/CoolingProfile.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <utility>

namespace orvella {
// Looks the case up in coolingProfileCases, which is checked at compile time to list each case
// once.
std::string_view rawValue(CoolingProfile profile) {
    return rawValueIn(coolingProfileCases, profile);
}

// Returns nothing for any string that is not exactly one of the six names.
std::optional<CoolingProfile> coolingProfileFromRawValue(std::string_view raw) {
    return caseWithRawValue(coolingProfileCases, raw);
}

void encodeValue(CodingValue& out, CoolingProfile profile) {
    encodeValue(out, rawValue(profile));
}

CoolingProfile decodeValue(const Decoder& in, As<CoolingProfile>) {
    return decodeStringRawValue<CoolingProfile>(in, "CoolingProfile", coolingProfileFromRawValue);
}

void encodeValue(CodingValue& out, const CoolingTemperatureBand& band) {
    KeyedEncoder encoder(out);
    encoder.encode("lowerCelsius", band.lowerCelsius);
    encoder.encode("upperCelsius", band.upperCelsius);
}

// Reads the two bounds as they are; nothing checks that they are finite or that lower is below
// upper.
CoolingTemperatureBand decodeValue(const Decoder& in, As<CoolingTemperatureBand>) {
    const KeyedDecoder decoder(in);
    const auto lower = decoder.decode<double>("lowerCelsius");
    const auto upper = decoder.decode<double>("upperCelsius");
    return CoolingTemperatureBand{lower, upper};
}

// Bands only for the three curve profiles, e.g. balanced gives 72 to 92 °C. The other three fall
// through to nullopt, which CustomCoolingProfile::seeded treats as an unsupported template.
// Listing every case without a default lets the compiler warn when a case is added.
std::optional<CoolingTemperatureBand> builtInTemperatureBand(CoolingProfile profile) {
    switch (profile) {
    case CoolingProfile::calm:
        return CoolingTemperatureBand{78, 96};
    case CoolingProfile::balanced:
        return CoolingTemperatureBand{72, 92};
    case CoolingProfile::aggressive:
        return CoolingTemperatureBand{65, 86};
    case CoolingProfile::appleSystem:
    case CoolingProfile::systemMaximum:
    case CoolingProfile::custom:
        break;
    }
    return std::nullopt;
}

} // namespace orvella
