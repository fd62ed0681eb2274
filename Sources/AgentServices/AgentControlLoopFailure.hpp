// What went wrong in the control loop, kept as a value: the loop never throws, and the user sees a failure
// code for the few failures that say something about the fans.
#pragma once

#include <DomainModels/CoolingControlState.hpp>
#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/RestorationResult.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <FanControlContracts/SessionRelease.hpp>
#include <FanControlContracts/SystemControlRestoration.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace orvella {

struct AgentControlLoopFailure {
    struct AcquisitionRejected {
        SessionAcquisitionRejection rejection;
        friend bool operator==(const AcquisitionRejected&, const AcquisitionRejected&) = default;
    };
    // Also wrongSession when an applied receipt arrives for a session the loop no longer holds.
    struct UpdateRejected {
        UpdateControlRejection rejection;
        friend bool operator==(const UpdateRejected&, const UpdateRejected&) = default;
    };
    struct RestoreRejected {
        RestoreRequestRejection rejection;
        friend bool operator==(const RestoreRejected&, const RestoreRejected&) = default;
    };
    struct ReleaseRejected {
        ReleaseSessionRejection rejection;
        friend bool operator==(const ReleaseRejected&, const ReleaseRejected&) = default;
    };
    // The helper could not apply a frame and gave control back; a relinquished session whose restoration
    // succeeded is recorded with the reason unknown.
    struct ControlApplyFailed {
        ControlApplyFailureReason reason;
        friend bool operator==(const ControlApplyFailed&, const ControlApplyFailed&) = default;
    };
    struct RestorationFaulted {
        RestorationFault fault;
        friend bool operator==(const RestorationFaulted&, const RestorationFaulted&) = default;
    };
    // The failures without payload.
    enum class Condition : std::uint8_t {
        operationInProgress,   // asked while another operation ran
        recoveryRecordPending, // macOS control verified, the helper's recovery record not yet written
        receiptMismatch,       // a receipt's sequence or demand differs from the request
        leaseDeadlineOverflow, // request start plus lease does not fit in 64 bits
        leaseExpired,          // seen by the agent or reported by the helper
        sequenceExhausted,     // no next sequence number is left
        duplicateDidNotRenew,  // an update answered as a duplicate renews nothing
        connectionInterrupted, // also a time-out, a session gone with its connection, or a declared loss
        connectionInvalidated,
        serviceUnavailable,
        authenticationFailed,
        protocolMismatch,       // another protocol version, or a request or reply that broke the protocol
        unexpectedClientFailure // the client threw an error of another type
    };

    using Value = std::variant<AcquisitionRejected, UpdateRejected, RestoreRejected, ReleaseRejected,
                               ControlApplyFailed, RestorationFaulted, Condition>;
    Value value;

    static AgentControlLoopFailure acquisitionRejected(SessionAcquisitionRejection r) {
        return {AcquisitionRejected{r}};
    }
    static AgentControlLoopFailure updateRejected(UpdateControlRejection r) { return {UpdateRejected{r}}; }
    static AgentControlLoopFailure restoreRejected(RestoreRequestRejection r) { return {RestoreRejected{r}}; }
    static AgentControlLoopFailure releaseRejected(ReleaseSessionRejection r) { return {ReleaseRejected{r}}; }
    static AgentControlLoopFailure controlApplyFailed(ControlApplyFailureReason r) {
        return {ControlApplyFailed{r}};
    }
    static AgentControlLoopFailure restorationFault(RestorationFault f) { return {RestorationFaulted{f}}; }
    static AgentControlLoopFailure condition(Condition c) { return {c}; }
    static AgentControlLoopFailure operationInProgress() { return {Condition::operationInProgress}; }
    static AgentControlLoopFailure recoveryRecordPending() { return {Condition::recoveryRecordPending}; }
    static AgentControlLoopFailure receiptMismatch() { return {Condition::receiptMismatch}; }
    static AgentControlLoopFailure leaseDeadlineOverflow() { return {Condition::leaseDeadlineOverflow}; }
    static AgentControlLoopFailure leaseExpired() { return {Condition::leaseExpired}; }
    static AgentControlLoopFailure sequenceExhausted() { return {Condition::sequenceExhausted}; }
    static AgentControlLoopFailure duplicateDidNotRenew() { return {Condition::duplicateDidNotRenew}; }
    static AgentControlLoopFailure connectionInterrupted() { return {Condition::connectionInterrupted}; }
    static AgentControlLoopFailure connectionInvalidated() { return {Condition::connectionInvalidated}; }
    static AgentControlLoopFailure serviceUnavailable() { return {Condition::serviceUnavailable}; }
    static AgentControlLoopFailure authenticationFailed() { return {Condition::authenticationFailed}; }
    static AgentControlLoopFailure protocolMismatch() { return {Condition::protocolMismatch}; }
    static AgentControlLoopFailure unexpectedClientFailure() { return {Condition::unexpectedClientFailure}; }

    friend bool operator==(const AgentControlLoopFailure&, const AgentControlLoopFailure&) = default;
};

// The failure code shown to the user: the helper's own reason when it failed to apply a frame,
// restoration_not_confirmed when macOS ownership could not be verified, and none for everything else.
std::optional<CoolingControlFailureCode> coolingControlFailureCode(const AgentControlLoopFailure& failure);
std::optional<CoolingControlFailureCode>
coolingControlFailureCode(const std::optional<AgentControlLoopFailure>& lastFailure);

} // namespace orvella
