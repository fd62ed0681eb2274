// The one certified cell: a two-fan Mac16,5 on Apple silicon with a release of macOS 13 to 26.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateRuntimeContext.hpp>
#include <SMCWriteCandidate/Mac165FanChannel.hpp>
#include <cstdint>
#include <string_view>

namespace orvella {

// The speeds a certified fan reports as its minimum and maximum; both are required exactly.
struct Mac165ReportedFanBounds {
    std::uint16_t minimumRPM = 0;
    std::uint16_t maximumRPM = 0;
    friend constexpr bool operator==(Mac165ReportedFanBounds, Mac165ReportedFanBounds) = default;
};

namespace Mac165CandidateProfile {

inline constexpr std::string_view modelIdentifier = "Mac16,5";
inline constexpr Mac165Architecture architecture = Mac165Architecture::arm64;
// Both ends included; minor, patch and build are not compared.
inline constexpr std::int64_t lowestSupportedStableOperatingSystemMajor = 13;
inline constexpr std::int64_t highestSupportedStableOperatingSystemMajor = 26;
inline constexpr std::uint8_t fanCount = 2;

constexpr Mac165ReportedFanBounds reportedBounds(Mac165FanChannel) {
    return {1350, 5777};
}

} // namespace Mac165CandidateProfile

} // namespace orvella
