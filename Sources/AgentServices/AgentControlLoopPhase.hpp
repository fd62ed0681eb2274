// The control loop's phase as the rest of the agent reads it. reserved: a session is held but no
// confirmation is valid now; active: a session is held and its confirmation is within its lease.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella {

enum class AgentControlLoopPhase : std::uint8_t { idle, reserved, active, reconnectRequired, faulted };

inline constexpr EnumCaseTable<AgentControlLoopPhase, std::string_view, 5> agentControlLoopPhaseCases{{
    {AgentControlLoopPhase::idle, "idle"},
    {AgentControlLoopPhase::reserved, "reserved"},
    {AgentControlLoopPhase::active, "active"},
    {AgentControlLoopPhase::reconnectRequired, "reconnectRequired"},
    {AgentControlLoopPhase::faulted, "faulted"},
}};
static_assert(listsEveryCaseOnce(agentControlLoopPhaseCases));
inline constexpr std::array<AgentControlLoopPhase, 5> allAgentControlLoopPhases =
    allCasesIn(agentControlLoopPhaseCases);

// The case name.
std::string_view rawValue(AgentControlLoopPhase phase);
// Exactly the five case names, letter case included.
std::optional<AgentControlLoopPhase> agentControlLoopPhaseFromRawValue(std::string_view raw);

} // namespace orvella
