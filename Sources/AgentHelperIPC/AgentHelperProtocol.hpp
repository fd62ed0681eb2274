// Protocol version, byte budget and operation codes of the agent-helper frames.
#pragma once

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
enum class AgentHelperWireOperation : std::uint8_t {
    acquire = 1,
    update = 2,
    restore = 3,
    release = 4,
    health = 5
};

inline constexpr std::array<AgentHelperWireOperation, 5> allAgentHelperWireOperations{
    AgentHelperWireOperation::acquire, AgentHelperWireOperation::update, AgentHelperWireOperation::restore,
    AgentHelperWireOperation::release, AgentHelperWireOperation::health};

constexpr std::uint8_t rawValue(AgentHelperWireOperation operation) {
    return static_cast<std::uint8_t>(operation);
}
// No operation for 0 or 6 to 255.
constexpr std::optional<AgentHelperWireOperation> agentHelperWireOperationFromRaw(std::uint8_t raw) {
    if (raw < 1 || raw > 5) {
        return std::nullopt;
    }
    return static_cast<AgentHelperWireOperation>(raw);
}

} // namespace orvella
