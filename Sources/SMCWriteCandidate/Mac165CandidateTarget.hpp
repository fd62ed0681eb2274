// A fan target speed in revolutions per minute.
#pragma once

#include <compare>
#include <cstdint>

namespace orvella {

struct Mac165CandidateTarget {
    std::uint16_t rpm = 0;
    friend constexpr bool operator==(Mac165CandidateTarget, Mac165CandidateTarget) = default;
    friend constexpr auto operator<=>(Mac165CandidateTarget, Mac165CandidateTarget) = default;
};

} // namespace orvella
