// The two fans of the certified machine, and the two modes the helper sets a fan to.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orvella {

enum class Mac165FanChannel : std::uint8_t { fan0, fan1 };

// Fans are always handled in this order.
inline constexpr std::array<Mac165FanChannel, 2> allMac165FanChannels{Mac165FanChannel::fan0,
                                                                      Mac165FanChannel::fan1};

constexpr std::size_t indexOf(Mac165FanChannel channel) {
    return static_cast<std::size_t>(channel);
}

constexpr std::string_view rawValue(Mac165FanChannel channel) {
    return channel == Mac165FanChannel::fan0 ? "fan0" : "fan1";
}

enum class Mac165FanMode : std::uint8_t { automatic, manual };

} // namespace orvella
