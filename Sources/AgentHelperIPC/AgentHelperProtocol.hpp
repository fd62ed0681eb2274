// Protocol version, byte budget and operation codes of the agent-helper frames.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvella {

// Only an exact match with the current version is accepted anywhere on the wire.
struct AgentHelperProtocolVersion {
    std::uint16_t major;
    std::uint16_t minor;

    static const AgentHelperProtocolVersion current;
    friend constexpr bool operator==(const AgentHelperProtocolVersion&,
                                     const AgentHelperProtocolVersion&) = default;
};

inline constexpr AgentHelperProtocolVersion AgentHelperProtocolVersion::current{1, 3};

// Both bound the whole frame, header included.
namespace AgentHelperWireBudget {
inline constexpr std::size_t maximumRequestBytes = 1024;
inline constexpr std::size_t maximumResponseBytes = 1024;
} // namespace AgentHelperWireBudget

// The raw value is the frame's operation byte.
enum class AgentHelperWireOperation : std::uint8_t { acquire, update, restore, release, health };

// Each operation's byte, pinned; 0 is never one.
inline constexpr EnumCaseTable<AgentHelperWireOperation, std::uint8_t, 5> agentHelperWireOperationCases{{
    {AgentHelperWireOperation::acquire, 1},
    {AgentHelperWireOperation::update, 2},
    {AgentHelperWireOperation::restore, 3},
    {AgentHelperWireOperation::release, 4},
    {AgentHelperWireOperation::health, 5},
}};
static_assert(listsEveryCaseOnce(agentHelperWireOperationCases));
inline constexpr std::array<AgentHelperWireOperation, 5> allAgentHelperWireOperations =
    allCasesIn(agentHelperWireOperationCases);

constexpr std::uint8_t rawValue(AgentHelperWireOperation operation) {
    return rawValueIn(agentHelperWireOperationCases, operation);
}
// No operation for 0 or 6 to 255.
constexpr std::optional<AgentHelperWireOperation> agentHelperWireOperationFromRaw(std::uint8_t raw) {
    return caseWithRawValue(agentHelperWireOperationCases, raw);
}

} // namespace orvella
