// The one session the helper has granted, with the last update it applied and the rule for repeats.
#pragma once

#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <optional>

namespace orvella {

struct AcceptedControlUpdate {
    ControlUpdateRequest request;
    ControlApplicationReceipt receipt;
    friend bool operator==(const AcceptedControlUpdate&, const AcceptedControlUpdate&) = default;
};

struct ActiveControlSession {
    const AcquireSessionRequest acquisition;
    const SessionGrant grant;
    // Set at the grant and renewed by every applied fresh update.
    MonotonicInstant deadline;
    std::optional<AcceptedControlUpdate> lastAccepted;

    // The complete answer to an update that repeats or precedes the last applied one; no value when
    // the update is fresh and must be written. Sequences may skip values.
    std::optional<UpdateControlResult> replayResult(const ControlUpdateRequest& request) const;
};

} // namespace orvella
