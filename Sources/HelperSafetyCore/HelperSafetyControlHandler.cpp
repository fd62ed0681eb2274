// Health mapping and the log events of the control handler.
#include <HelperSafetyCore/HelperSafetyControlHandler.hpp>
#include <HelperSafetyCore/RestorationCode.hpp>
#include <string>

namespace orvella {

// Both enumerations must list the same number of cases, so adding a case to either one without the
// other stops the build here instead of leaving a state with no health answer.
static_assert(allHelperSafetyStates.size() == allAgentHelperHealthStates.size());
// Pins both ends of the health values, 1 for appleOwned and 8 for hardwareFault, so the raw values
// at either end cannot shift unnoticed.
static_assert(rawValue(AgentHelperHealthState::appleOwned) == 1 &&
              rawValue(AgentHelperHealthState::hardwareFault) == 8);

// Case by case, so that neither enumeration's declaration order decides the health byte.
AgentHelperHealthState agentHelperHealthState(HelperSafetyState state) {
    // Every case is listed and there is no default, so a compiler that warns on unhandled
    // enumerators can flag a new safety state here.
    switch (state) {
    case HelperSafetyState::appleOwned:
        return AgentHelperHealthState::appleOwned;
    case HelperSafetyState::recoveryRequired:
        return AgentHelperHealthState::recoveryRequired;
    case HelperSafetyState::sessionReserved:
        return AgentHelperHealthState::sessionReserved;
    case HelperSafetyState::arming:
        return AgentHelperHealthState::arming;
    case HelperSafetyState::appControlled:
        return AgentHelperHealthState::appControlled;
    case HelperSafetyState::restoringApple:
        return AgentHelperHealthState::restoringApple;
    case HelperSafetyState::recoveryRecordPending:
        return AgentHelperHealthState::recoveryRecordPending;
    case HelperSafetyState::hardwareFault:
        return AgentHelperHealthState::hardwareFault;
    }
    // Reached only by a state value outside the eight declared cases, which is then reported as a
    // hardware fault.
    return AgentHelperHealthState::hardwareFault;
}

namespace {

// Copies the view into an owned string, which is the form every log field value here is built
// from.
std::string text(std::string_view raw) {
    return std::string{raw};
}

} // namespace

// The profile is copied once and never changed afterwards; both pointers are moved in.
HelperSafetyControlHandler::HelperSafetyControlHandler(std::shared_ptr<HelperSafetyStateMachine> machine,
                                                       AgentHelperAdapterProfile adapterProfile,
                                                       std::shared_ptr<EventLogging> logger)
    : machine_(std::move(machine)), adapterProfile_(adapterProfile), logger_(std::move(logger)) {}

// Reads the machine's snapshot once and sets sessionActive from whether that snapshot names a
// session. The adapter profile comes from construction rather than from the machine, and the
// protocol version is always the current one.
AgentHelperHealthSnapshot HelperSafetyControlHandler::healthSnapshot() {
    const HelperSafetySnapshot snapshot = machine_->snapshot();
    return AgentHelperHealthSnapshot{.protocolVersion = AgentHelperProtocolVersion::current,
                                     .state = agentHelperHealthState(snapshot.state),
                                     .sessionActive = snapshot.activeSessionID.has_value(),
                                     .overrideMayBeActive = snapshot.overrideMayBeActive,
                                     .adapterProfile = adapterProfile_};
}

SessionAcquisitionResult HelperSafetyControlHandler::acquireSession(const AcquireSessionRequest& request) {
    // With no supported adapter the request never reaches the machine, so no session or state
    // changes. The agent gets the same helperNotAppleOwned refusal the machine gives outside
    // appleOwned, while the log records the actual reason.
    if (adapterProfile_ == AgentHelperAdapterProfile::unavailable) {
        // An expired session is deliberately left for the lease poll to end.
        logger_->record(ThermalLogLevel::warning, "helper.acquire_rejected",
                        {{"reason", "adapter_unavailable"}});
        return SessionAcquisitionResult::rejected(SessionAcquisitionRejection::helperNotAppleOwned);
    }
    // Every acquisition outcome is logged, duplicates included.
    const SessionAcquisitionResult result = machine_->acquireSession(request);
    logAcquisition(result);
    return result;
}

UpdateControlResult HelperSafetyControlHandler::updateControl(const ControlUpdateRequest& request) {
    // An outcome that matches none of the branches in logExceptionalUpdate, such as a committed
    // update, leaves no event.
    const UpdateControlResult result = machine_->updateControl(request);
    logExceptionalUpdate(result);
    return result;
}

RestoreSystemControlResult
HelperSafetyControlHandler::restoreSystemControl(const RestoreSystemControlRequest& request) {
    const RestoreSystemControlResult result = machine_->restoreSystemControl(request);
    logRestore(result);
    return result;
}

ReleaseSessionResult HelperSafetyControlHandler::releaseSession(const ReleaseSessionRequest& request) {
    const ReleaseSessionResult result = machine_->releaseSession(request);
    logRelease(result);
    return result;
}

// Anything that is neither Acquired nor Duplicate is read as Rejected, and its reason is logged by
// its raw value.
void HelperSafetyControlHandler::logAcquisition(const SessionAcquisitionResult& result) {
    if (std::holds_alternative<SessionAcquisitionResult::Acquired>(result.value)) {
        logger_->record(ThermalLogLevel::notice, "helper.session_acquired");
    } else if (std::holds_alternative<SessionAcquisitionResult::Duplicate>(result.value)) {
        logger_->record(ThermalLogLevel::info, "helper.session_acquire_duplicate");
    } else {
        const auto& rejected = std::get<SessionAcquisitionResult::Rejected>(result.value);
        logger_->record(ThermalLogLevel::warning, "helper.acquire_rejected",
                        {{"reason", text(rawValue(rejected.reason))}});
    }
}

// The three outcomes that end a session during an update share one event name. They differ only in
// the outcome field, and each carries its restoration code.
void HelperSafetyControlHandler::logUpdateRestoration(std::string_view outcome,
                                                      const RestorationResult& restoration) {
    logger_->record(ThermalLogLevel::notice, "helper.update_restored",
                    {{"outcome", text(outcome)}, {"restoration", restorationCode(restoration)}});
}

void HelperSafetyControlHandler::logExceptionalUpdate(const UpdateControlResult& result) {
    if (const auto* expired = std::get_if<UpdateControlResult::Expired>(&result.value)) {
        logUpdateRestoration("expired", expired->restoration);
    } else if (const auto* duringIO = std::get_if<UpdateControlResult::ExpiredDuringIO>(&result.value)) {
        logUpdateRestoration("expired_during_io", duringIO->restoration);
    } else if (const auto* relinquished = std::get_if<UpdateControlResult::Relinquished>(&result.value)) {
        logUpdateRestoration("relinquished", relinquished->restoration);
    } else if (const auto* rejected = std::get_if<UpdateControlResult::Rejected>(&result.value)) {
        logger_->record(ThermalLogLevel::warning, "helper.update_rejected",
                        {{"reason", text(rawValue(rejected->reason))}});
    } else if (const auto* failed = std::get_if<UpdateControlResult::ApplicationFailed>(&result.value)) {
        // A failed fan write is the only update outcome logged as an error. It records both why
        // the write failed and how the fans were handed back.
        logger_->record(ThermalLogLevel::error, "helper.control_apply_failed",
                        {{"reason", text(rawValue(failed->reason))},
                         {"restoration", restorationCode(failed->restoration)}});
    }
}

// A restore either ends the session and reports its restoration code as the outcome, or is refused
// for naming another session.
void HelperSafetyControlHandler::logRestore(const RestoreSystemControlResult& result) {
    if (const auto* restored = std::get_if<RestoreSystemControlResult::Restored>(&result.value)) {
        logger_->record(ThermalLogLevel::notice, "helper.restore_result",
                        {{"outcome", restorationCode(restored->restoration)}});
    } else {
        const auto& rejected = std::get<RestoreSystemControlResult::Rejected>(result.value);
        logger_->record(ThermalLogLevel::warning, "helper.restore_rejected",
                        {{"reason", text(rawValue(rejected.reason))}});
    }
}

// Both successful releases share one event name, but only the one that ran a restoration carries a
// restoration code.
void HelperSafetyControlHandler::logRelease(const ReleaseSessionResult& result) {
    if (const auto* restored = std::get_if<ReleaseSessionResult::Restored>(&result.value)) {
        logger_->record(ThermalLogLevel::notice, "helper.release_result",
                        {{"outcome", "restored"}, {"restoration", restorationCode(restored->restoration)}});
    } else if (std::holds_alternative<ReleaseSessionResult::ReleasedWithoutOverride>(result.value)) {
        logger_->record(ThermalLogLevel::notice, "helper.release_result",
                        {{"outcome", "released_without_override"}});
    } else {
        const auto& rejected = std::get<ReleaseSessionResult::Rejected>(result.value);
        logger_->record(ThermalLogLevel::warning, "helper.release_rejected",
                        {{"reason", text(rawValue(rejected.reason))}});
    }
}

} // namespace orvella
