// Raw values of the Cool Now lengths.
#include <DomainModels/CoolNowDuration.hpp>
#include <cstddef>
#include <string>

namespace orvella {
namespace {

constexpr std::array<std::uint16_t, 4> seconds{300, 600, 900, 1800};

} // namespace

std::uint16_t rawValue(CoolNowDuration duration) {
    return seconds[static_cast<std::size_t>(duration)];
}

std::optional<CoolNowDuration> coolNowDurationFromRawValue(std::uint16_t value) {
    for (const auto duration : allCoolNowDurations) {
        if (rawValue(duration) == value) {
            return duration;
        }
    }
    return std::nullopt;
}

void encodeValue(CodingValue& out, CoolNowDuration duration) {
    encodeValue(out, rawValue(duration));
}

CoolNowDuration decodeValue(const Decoder& in, As<CoolNowDuration>) {
    const auto seconds = in.decode<std::uint16_t>();
    const auto duration = coolNowDurationFromRawValue(seconds);
    if (!duration) {
        in.invalidRawValue("CoolNowDuration", "UInt16", std::to_string(seconds));
    }
    return *duration;
}

} // namespace orvella
