// What the helper reports about itself on a health request.
#pragma once

#include <AgentHelperIPC/AgentHelperProtocol.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>

namespace orvella {

// Mirrors the helper's safety states, in their order; the raw value is the frame's byte.
enum class AgentHelperHealthState : std::uint8_t {
    appleOwned,
    recoveryRequired,
    sessionReserved,
    arming,
    appControlled,
    restoringApple,
    recoveryRecordPending,
    hardwareFault,
};

// Each state's byte, pinned: position plus one, 0 never valid.
inline constexpr EnumCaseTable<AgentHelperHealthState, std::uint8_t, 8> agentHelperHealthStateCases{{
    {AgentHelperHealthState::appleOwned, 1},
    {AgentHelperHealthState::recoveryRequired, 2},
    {AgentHelperHealthState::sessionReserved, 3},
    {AgentHelperHealthState::arming, 4},
    {AgentHelperHealthState::appControlled, 5},
    {AgentHelperHealthState::restoringApple, 6},
    {AgentHelperHealthState::recoveryRecordPending, 7},
    {AgentHelperHealthState::hardwareFault, 8},
}};
static_assert(listsEveryCaseOnce(agentHelperHealthStateCases));
inline constexpr std::array<AgentHelperHealthState, 8> allAgentHelperHealthStates =
    allCasesIn(agentHelperHealthStateCases);

// Gives the pinned byte from the table above, so for example recoveryRequired encodes as 2 and
// hardwareFault as 8.
constexpr std::uint8_t rawValue(AgentHelperHealthState state) {
    return rawValueIn(agentHelperHealthStateCases, state);
}
// No state for 0 or 9 to 255.
constexpr std::optional<AgentHelperHealthState> agentHelperHealthStateFromRaw(std::uint8_t raw) {
    // Looks the byte up in the same table, so 5 reads back as appControlled and each state's
    // rawValue reads back to that state.
    return caseWithRawValue(agentHelperHealthStateCases, raw);
}

// Unlike the other wire enumerations its bytes start at 0.
enum class AgentHelperAdapterProfile : std::uint8_t { unavailable, mac165FanV1 };

// Here 0 is a real value, so a zero byte decodes to unavailable instead of being refused; only 2
// to 255 give no profile.
inline constexpr EnumCaseTable<AgentHelperAdapterProfile, std::uint8_t, 2> agentHelperAdapterProfileCases{{
    {AgentHelperAdapterProfile::unavailable, 0},
    {AgentHelperAdapterProfile::mac165FanV1, 1},
}};
static_assert(listsEveryCaseOnce(agentHelperAdapterProfileCases));
inline constexpr std::array<AgentHelperAdapterProfile, 2> allAgentHelperAdapterProfiles =
    allCasesIn(agentHelperAdapterProfileCases);

constexpr std::uint8_t rawValue(AgentHelperAdapterProfile profile) {
    return rawValueIn(agentHelperAdapterProfileCases, profile);
}
constexpr std::optional<AgentHelperAdapterProfile> agentHelperAdapterProfileFromRaw(std::uint8_t raw) {
    return caseWithRawValue(agentHelperAdapterProfileCases, raw);
}

// The helper's answer to a health request; the protocol version lets the receiver check it against
// AgentHelperProtocolVersion::current.
struct AgentHelperHealthSnapshot {
    AgentHelperProtocolVersion protocolVersion;
    AgentHelperHealthState state;
    bool sessionActive;
    bool overrideMayBeActive;
    AgentHelperAdapterProfile adapterProfile;

    // True for every profile except unavailable, which today means only mac165FanV1, byte 1.
    bool adapterReady() const { return adapterProfile != AgentHelperAdapterProfile::unavailable; }
    // Memberwise comparison of all five fields, so two snapshots that differ only in
    // adapterProfile are unequal.
    friend bool operator==(const AgentHelperHealthSnapshot&, const AgentHelperHealthSnapshot&) = default;
};

} // namespace orvella
