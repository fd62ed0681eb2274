// The lengths a temporary Cool Now request may have.
#pragma once

#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>

namespace orvella {

enum class CoolNowDuration : std::uint8_t { fiveMinutes, tenMinutes, fifteenMinutes, thirtyMinutes };

// Each length's raw value: its number of seconds.
inline constexpr EnumCaseTable<CoolNowDuration, std::uint16_t, 4> coolNowDurationCases{{
    {CoolNowDuration::fiveMinutes, 300},
    {CoolNowDuration::tenMinutes, 600},
    {CoolNowDuration::fifteenMinutes, 900},
    {CoolNowDuration::thirtyMinutes, 1800},
}};
static_assert(listsEveryCaseOnce(coolNowDurationCases));
inline constexpr std::array<CoolNowDuration, 4> allCoolNowDurations = allCasesIn(coolNowDurationCases);

// Seconds: 300, 600, 900 or 1800.
std::uint16_t rawValue(CoolNowDuration duration);
std::optional<CoolNowDuration> coolNowDurationFromRawValue(std::uint16_t seconds);

// Coded as the number of seconds; any other number fails.
void encodeValue(CodingValue& out, CoolNowDuration duration);
CoolNowDuration decodeValue(const Decoder& in, As<CoolNowDuration>);

} // namespace orvella
