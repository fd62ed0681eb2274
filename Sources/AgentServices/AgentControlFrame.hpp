// One cooling decision as the control loop applies it: the preference revision it was made for, the fan
// demand and a digest of its reasons (the reason texts themselves never reach the helper).
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <FanControlContracts/ReasonDigest.hpp>
#include <cstdint>
#include <span>
#include <string>

namespace orvella {

class AgentControlFrame {
public:
    // The digest is the SHA-256 of the first 16 reason codes, each cut to 120 characters, joined by NUL.
    AgentControlFrame(std::uint64_t preferenceRevision, NormalizedDemand demand,
                      std::span<const std::string> reasonCodes);

    std::uint64_t preferenceRevision() const { return preferenceRevision_; }
    NormalizedDemand demand() const { return demand_; }
    const ReasonDigest& reasonDigest() const { return reasonDigest_; }

    friend bool operator==(const AgentControlFrame&, const AgentControlFrame&) = default;

private:
    std::uint64_t preferenceRevision_;
    NormalizedDemand demand_;
    ReasonDigest reasonDigest_;
};

} // namespace orvella
