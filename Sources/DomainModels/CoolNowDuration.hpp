// The lengths a temporary Cool Now request may have.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace orvella {

enum class CoolNowDuration : std::uint8_t { fiveMinutes, tenMinutes, fifteenMinutes, thirtyMinutes };

inline constexpr std::array<CoolNowDuration, 4> allCoolNowDurations{
    CoolNowDuration::fiveMinutes, CoolNowDuration::tenMinutes, CoolNowDuration::fifteenMinutes,
    CoolNowDuration::thirtyMinutes};

// Seconds: 300, 600, 900 or 1800.
std::uint16_t rawValue(CoolNowDuration duration);
std::optional<CoolNowDuration> coolNowDurationFromRawValue(std::uint16_t seconds);

} // namespace orvella
