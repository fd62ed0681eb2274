// What the helper reports about itself on a health request.
#pragma once

#include <AgentHelperIPC/AgentHelperProtocol.hpp>
#include <array>
#include <cstdint>
#include <optional>

namespace orvella {

// Mirrors the helper's safety states, in their order; raw value = position plus one.
enum class AgentHelperHealthState : std::uint8_t {
    appleOwned = 1,
    recoveryRequired,
    sessionReserved,
    arming,
    appControlled,
    restoringApple,
    recoveryRecordPending,
    hardwareFault,
};

inline constexpr std::array<AgentHelperHealthState, 8> allAgentHelperHealthStates{
    AgentHelperHealthState::appleOwned,
    AgentHelperHealthState::recoveryRequired,
    AgentHelperHealthState::sessionReserved,
    AgentHelperHealthState::arming,
    AgentHelperHealthState::appControlled,
    AgentHelperHealthState::restoringApple,
    AgentHelperHealthState::recoveryRecordPending,
    AgentHelperHealthState::hardwareFault};

constexpr std::uint8_t rawValue(AgentHelperHealthState state) {
    return static_cast<std::uint8_t>(state);
}
constexpr std::optional<AgentHelperHealthState> agentHelperHealthStateFromRaw(std::uint8_t raw) {
    if (raw < 1 || raw > 8) {
        return std::nullopt;
    }
    return static_cast<AgentHelperHealthState>(raw);
}

// Unlike the other wire enumerations its raw values start at 0.
enum class AgentHelperAdapterProfile : std::uint8_t { unavailable = 0, mac165FanV1 = 1 };

inline constexpr std::array<AgentHelperAdapterProfile, 2> allAgentHelperAdapterProfiles{
    AgentHelperAdapterProfile::unavailable, AgentHelperAdapterProfile::mac165FanV1};

constexpr std::uint8_t rawValue(AgentHelperAdapterProfile profile) {
    return static_cast<std::uint8_t>(profile);
}
constexpr std::optional<AgentHelperAdapterProfile> agentHelperAdapterProfileFromRaw(std::uint8_t raw) {
    if (raw > 1) {
        return std::nullopt;
    }
    return static_cast<AgentHelperAdapterProfile>(raw);
}

struct AgentHelperHealthSnapshot {
    AgentHelperProtocolVersion protocolVersion;
    AgentHelperHealthState state;
    bool sessionActive;
    bool overrideMayBeActive;
    AgentHelperAdapterProfile adapterProfile;

    bool adapterReady() const { return adapterProfile != AgentHelperAdapterProfile::unavailable; }
    friend bool operator==(const AgentHelperHealthSnapshot&, const AgentHelperHealthSnapshot&) = default;
};

} // namespace orvella
