// Raw values of the Cool Now lengths.
#include <DomainModels/CoolNowDuration.hpp>
#include <cstddef>
#include <string>

namespace orvella {
// Looks the case up in coolNowDurationCases: tenMinutes gives 600.
std::uint16_t rawValue(CoolNowDuration duration) {
    return rawValueIn(coolNowDurationCases, duration);
}

std::optional<CoolNowDuration> coolNowDurationFromRawValue(std::uint16_t value) {
    return caseWithRawValue(coolNowDurationCases, value);
}

void encodeValue(CodingValue& out, CoolNowDuration duration) {
    encodeValue(out, rawValue(duration));
}

CoolNowDuration decodeValue(const Decoder& in, As<CoolNowDuration>) {
    const auto seconds = in.decode<std::uint16_t>();
    const auto duration = coolNowDurationFromRawValue(seconds);
    if (!duration) {
        // A number absent from the table, such as 400, is reported through invalidRawValue with
        // the type names and the number as text.
        in.invalidRawValue("CoolNowDuration", "UInt16", std::to_string(seconds));
    }
    return *duration;
}

} // namespace orvella
