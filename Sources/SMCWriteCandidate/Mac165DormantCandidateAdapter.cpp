// The acquire and restore plans.
#include <SMCWriteCandidate/Mac165DormantCandidateAdapter.hpp>

namespace orvella {

namespace {

using Step = Mac165CandidateStep;
using Kind = Mac165CandidateStep::Kind;
constexpr auto fan0 = Mac165FanChannel::fan0;
constexpr auto fan1 = Mac165FanChannel::fan1;

} // namespace

// Checks run in order and the first refusal wins: the validator's reason, then unobserved system
// ownership, then zero demand. An invalid context with zero demand therefore reports the
// validator's reason.
std::optional<Mac165CandidateRejection>
mac165CandidateApplyRejection(const Mac165CandidateContextValidator& validator, NormalizedDemand demand,
                              const Mac165CandidateRuntimeContext& context) {
    if (const auto reason = validator.rejection(context)) {
        return reason;
    }
    if (context.ownership != Mac165OwnershipEvidence::appleManagedObserved) {
        return Mac165CandidateRejection::appleOwnershipNotObserved;
    }
    // Zero demand is refused rather than planned, which sends the caller to restore.
    if (demand == NormalizedDemand::zero) {
        return Mac165CandidateRejection::zeroDemandRequiresRestore;
    }
    return std::nullopt;
}

// Three outcomes: a rejection, a reason why nothing needs doing, or nullopt, meaning the restore
// plan should be submitted.
std::optional<std::variant<Mac165CandidateRejection, Mac165CandidateNoOperationReason>>
mac165CandidateRestoreGuard(const Mac165CandidateContextValidator& validator,
                            const Mac165CandidateRuntimeContext& context) {
    if (const auto reason = validator.rejection(context)) {
        return *reason;
    }
    // Only candidateOverrideMayBeActive lets restoring go on. Unknown and contradictory evidence
    // are refused, and observed system ownership needs nothing.
    switch (context.ownership) {
    case Mac165OwnershipEvidence::unknown:
    case Mac165OwnershipEvidence::contradictory:
        return Mac165CandidateRejection::restorePreconditionUnavailable;
    case Mac165OwnershipEvidence::appleManagedObserved:
        return Mac165CandidateNoOperationReason::alreadyAppleManaged;
    case Mac165OwnershipEvidence::candidateOverrideMayBeActive:
        break;
    }
    return std::nullopt;
}

// Both fans get the target mapped for fan0. The plan checks preconditions, then takes manual mode
// on each fan, then sets and verifies the targets, always fan0 before fan1, and on failure it
// names restoreHypothesis as its policy.
Mac165CandidateSequence Mac165DormantCandidateAdapter::acquireSequence(NormalizedDemand demand) const {
    const auto t = mapper_.target(demand, fan0);
    return {Mac165CandidateSequenceKind::acquireHypothesis,
            {
                Step::of(Kind::requireAppleManagedPrecondition),
                Step::of(Kind::requireUpwardOnlyTarget, fan0, t),
                Step::of(Kind::requireUpwardOnlyTarget, fan1, t),
                Step::of(Kind::acquireManualModeWithDirectThenForceTestFallback, fan0),
                Step::of(Kind::acquireManualModeWithDirectThenForceTestFallback, fan1),
                Step::of(Kind::setTarget, fan0, t),
                Step::of(Kind::setTarget, fan1, t),
                Step::of(Kind::verifyTargetAndTach, fan0, t),
                Step::of(Kind::verifyTargetAndTach, fan1, t),
            },
            Mac165CandidateFailurePolicy::restoreHypothesis};
}

// Any exception from the port becomes PortFailure and the plan is dropped. On success the plan is
// moved into the result after the port returns, so the caller sees exactly what was submitted.
Mac165CandidateSubmissionResult Mac165DormantCandidateAdapter::submit(Mac165CandidateSequence sequence) {
    try {
        ioPort_->submit(sequence);
    } catch (...) {
        return {Mac165CandidateSubmissionResult::PortFailure{}};
    }
    return {Mac165CandidateSubmissionResult::Submitted{std::move(sequence)}};
}

Mac165CandidateSubmissionResult
Mac165DormantCandidateAdapter::apply(NormalizedDemand demand, const Mac165CandidateRuntimeContext& context) {
    // A rejected apply never reaches the port.
    if (const auto reason = mac165CandidateApplyRejection(contextValidator_, demand, context)) {
        return {Mac165CandidateSubmissionResult::Rejected{*reason}};
    }
    return submit(acquireSequence(demand));
}

Mac165CandidateSubmissionResult
Mac165DormantCandidateAdapter::restore(const Mac165CandidateRuntimeContext& context) {
    if (const auto guard = mac165CandidateRestoreGuard(contextValidator_, context)) {
        if (const auto* reason = std::get_if<Mac165CandidateRejection>(&*guard)) {
            return {Mac165CandidateSubmissionResult::Rejected{*reason}};
        }
        return {Mac165CandidateSubmissionResult::NoOperationRequired{
            std::get<Mac165CandidateNoOperationReason>(*guard)}};
    }
    // Each fan is set to automatic and has its target cleared before force test is disabled, and
    // three verifications follow. The policy is stopAndReport, unlike the acquire plan's
    // restoreHypothesis.
    return submit({Mac165CandidateSequenceKind::restoreHypothesis,
                   {
                       Step::of(Kind::setAutomaticMode, fan0),
                       Step::of(Kind::clearTarget, fan0),
                       Step::of(Kind::setAutomaticMode, fan1),
                       Step::of(Kind::clearTarget, fan1),
                       Step::of(Kind::disableForceTest),
                       Step::of(Kind::verifyForceTestDisabled),
                       Step::of(Kind::verifyNoManualModes),
                       Step::of(Kind::verifyAppleTargetControlObserved),
                   },
                   Mac165CandidateFailurePolicy::stopAndReport});
}

} // namespace orvella
