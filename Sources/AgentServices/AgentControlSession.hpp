// The control loop's record of one granted helper session.
#pragma once

#include <AgentServices/HelperControlConfirmation.hpp>
#include <FanControlContracts/ContractIdentifiers.hpp>
#include <FanControlContracts/ControlSequence.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <optional>

namespace orvella {

struct AgentControlSession {
    SessionID sessionID;
    // When the loop considers the lease gone (always a conservative deadline).
    MonotonicInstant leaseDeadline;
    // The sequence the next update carries; none once the sequence space is used up.
    std::optional<ControlSequence> nextSequence;
    // The last applied frame of this session; none before the first.
    std::optional<HelperControlConfirmation> confirmation;

    // A fresh session: next sequence 1, no confirmation.
    static AgentControlSession granted(SessionID sessionID, MonotonicInstant leaseDeadline) {
        return {sessionID, leaseDeadline, ControlSequence::make(1), std::nullopt};
    }

    friend bool operator==(const AgentControlSession&, const AgentControlSession&) = default;
};

} // namespace orvella
