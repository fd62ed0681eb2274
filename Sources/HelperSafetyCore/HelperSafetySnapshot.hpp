// What health requests and start-up recovery read of the safety engine.
#pragma once

#include <FanControlContracts/ContractIdentifiers.hpp>
#include <FanControlContracts/ControlSequence.hpp>
#include <HelperSafetyCore/HelperSafetyState.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <optional>

namespace orvella {

struct HelperSafetySnapshot {
    HelperSafetyState state;
    // Session identifier and deadline are absent without a session; the last sequence also before
    // the session's first applied update.
    std::optional<SessionID> activeSessionID;
    std::optional<MonotonicInstant> deadline;
    std::optional<ControlSequence> lastAcceptedSequence;
    // True from the journal mark before the first write until the system's ownership was verified and
    // recorded; it outlives the session that set it when that restoration failed.
    bool overrideMayBeActive;

    friend bool operator==(const HelperSafetySnapshot&, const HelperSafetySnapshot&) = default;
};

} // namespace orvella
