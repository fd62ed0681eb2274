// The control loop as the lifecycle coordinator reads it.
#pragma once

#include <AgentServices/AgentControlLoopFailure.hpp>
#include <AgentServices/AgentControlLoopPhase.hpp>
#include <AgentServices/HelperControlConfirmation.hpp>
#include <FanControlContracts/ContractIdentifiers.hpp>
#include <FanControlContracts/ControlSequence.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <optional>

namespace orvella {

// A default snapshot reads as idle with no session, sequence, deadline, confirmation or failure.
struct AgentControlLoopSnapshot {
    AgentControlLoopPhase phase = AgentControlLoopPhase::idle;
    std::optional<SessionID> sessionID;
    // Empty either with no session or once the session's sequence space is used up.
    std::optional<ControlSequence> nextSequence;
    std::optional<MonotonicInstant> leaseDeadline;
    std::optional<HelperControlConfirmation> confirmation;
    std::optional<AgentControlLoopFailure> lastFailure;

    // Memberwise equality means two snapshots count as equal only when every field matches, the
    // last failure included.
    friend bool operator==(const AgentControlLoopSnapshot&, const AgentControlLoopSnapshot&) = default;
};

} // namespace orvella
