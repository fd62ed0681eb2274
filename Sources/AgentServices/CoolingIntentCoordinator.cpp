// The checks of a cooling intent and the projection of the control state.
#include <AgentServices/CoolingControlStateProjector.hpp>
#include <AgentServices/CoolingIntentCoordinator.hpp>
#include <RuntimePrimitives/Overloaded.hpp>
#include <algorithm>
#include <limits>
#include <string>
#include <variant>

namespace orvella {

namespace {

// A custom profile without an ID cannot be served, so it starts as appleSystem. The ID given is
// still stored in the preference.
CoolingProfile startingProfile(CoolingProfile profile, const std::optional<UUID>& customProfileID) {
    return profile == CoolingProfile::custom && !customProfileID ? CoolingProfile::appleSystem : profile;
}

bool isControllable(const CapabilitySnapshot& capability) {
    return std::holds_alternative<CoolingCapability::Controllable>(capability.cooling.value);
}

// Where the control state stands when the agent does not hold confirmed control of a machine it could
// control, while the preference needs the fans.
CoolingControlPhase phaseAwaitingHelper(HelperProvisioningStatus status) {
    switch (status) {
    case HelperProvisioningStatus::notRegistered:
        return CoolingControlPhase::awaitingHelperRegistration;
    case HelperProvisioningStatus::requiresApproval:
        return CoolingControlPhase::awaitingHelperApproval;
    case HelperProvisioningStatus::approvalRevoked:
    case HelperProvisioningStatus::faulted:
        return CoolingControlPhase::faulted;
    case HelperProvisioningStatus::enabledAwaitingAuthentication:
    // An authenticated helper lands here too: with no confirmation, control is still treated as
    // awaiting authentication.
    case HelperProvisioningStatus::authenticated:
        return CoolingControlPhase::awaitingHelperAuthentication;
    // With these statuses no helper path applies, so the agent only shadows the policy.
    case HelperProvisioningStatus::notApplicable:
    case HelperProvisioningStatus::notAvailableInBuild:
    case HelperProvisioningStatus::notFound:
        return CoolingControlPhase::shadowOnly;
    }
    return CoolingControlPhase::shadowOnly;
}

} // namespace

// latestState_ is built from preference_.requestedProfile, which relies on preference_ being
// declared before latestState_.
CoolingIntentCoordinator::CoolingIntentCoordinator(CoolingProfile initialProfile,
                                                   std::optional<UUID> initialCustomProfileID,
                                                   std::uint64_t initialPreferenceRevision)
    : preference_{.requestedProfile = startingProfile(initialProfile, initialCustomProfileID),
                  .requestedCustomProfileID = initialCustomProfileID,
                  .preferenceRevision = initialPreferenceRevision},
      latestState_(CoolingControlStateProjector::initialState(preference_.requestedProfile,
                                                              initialPreferenceRevision)) {}

CoolingIntentResult
CoolingIntentCoordinator::submit(const UUID& intentID, std::uint64_t expectedPreferenceRevision,
                                 std::uint64_t currentDashboardRevision, const CoolingIntent& intent,
                                 const CoolingControlInputs& inputs,
                                 const std::unordered_set<UUID>& availableCustomProfileIDs) {
    // The replay lookup runs before any other check. A duplicate returns its recorded result
    // unchanged, even if the revision has moved on since.
    const auto replay = replayCache_.lookup(intentID, expectedPreferenceRevision, intent);
    if (const auto* duplicate = std::get_if<CoolingIntentReplayLookup::Duplicate>(&replay.value)) {
        return duplicate->result;
    }
    if (std::holds_alternative<CoolingIntentReplayLookup::Conflict>(replay.value)) {
        // A conflict is not recorded, so it never replaces the answer this ID first received.
        return rejected(intentID, CoolingIntentRejection::conflictingIntentID, currentDashboardRevision);
    }

    // Every outcome from here on, accepted or rejected, is recorded under the intent ID, so a
    // retry gets the same answer.
    const auto answer = [&](CoolingIntentResult result) {
        replayCache_.record(intentID, expectedPreferenceRevision, intent, result);
        return result;
    };
    // A stale or invalid intent is rejected with the last projected state and changes nothing.
    if (expectedPreferenceRevision != preference_.preferenceRevision) {
        return answer(rejected(intentID, CoolingIntentRejection::staleRevision, currentDashboardRevision));
    }
    if (!preference_.customIntentIsValid(intent, availableCustomProfileIDs)) {
        return answer(
            rejected(intentID, CoolingIntentRejection::invalidForCurrentState, currentDashboardRevision));
    }
    // Expiry runs first, so an ended Cool Now has already returned to its profile before the
    // capability checks and the apply.
    expireCoolNow(inputs.now);
    const auto& cooling = inputs.capability.cooling.value;
    // The state is re-projected with helper status notApplicable and no confirmation, so the
    // rejection carries a fanless state. The preference itself stays unchanged.
    if (std::holds_alternative<CoolingCapability::FanlessConfirmed>(cooling) &&
        CoolingPreferenceState::requiresFans(intent)) {
        latestState_ = projectedState(inputs, HelperProvisioningStatus::notApplicable, std::nullopt);
        return answer(rejected(intentID, CoolingIntentRejection::notControllable, currentDashboardRevision));
    }
    // Cool Now is refused on any machine that is not controllable, degraded and monitoring-only
    // included.
    if (std::holds_alternative<CoolingIntent::BeginCoolNow>(intent.value) &&
        !isControllable(inputs.capability)) {
        latestState_ = projectedState(inputs, inputs.helperStatus, std::nullopt);
        return answer(rejected(intentID, CoolingIntentRejection::notControllable, currentDashboardRevision));
    }

    // The apply must come before the projection, because the projection reads the updated
    // preference.
    preference_.apply(intent, inputs.now);
    latestState_ = projectedState(inputs, inputs.helperStatus, inputs.helperConfirmation);
    // The revision rises by one but saturates: at the largest value it stays there instead of
    // wrapping to 0.
    const std::uint64_t nextDashboardRevision =
        currentDashboardRevision == std::numeric_limits<std::uint64_t>::max() ? currentDashboardRevision
                                                                              : currentDashboardRevision + 1;
    return answer(
        CoolingIntentResult{intentID, CoolingIntentOutcome::accepted(), nextDashboardRevision, latestState_});
}

// The dashboard revision is ignored here. Evaluation only expires Cool Now and re-projects from
// the current inputs.
CoolingControlState CoolingIntentCoordinator::evaluate(std::uint64_t dashboardRevision,
                                                       const CoolingControlInputs& inputs) {
    (void)dashboardRevision;
    expireCoolNow(inputs.now);
    latestState_ = projectedState(inputs, inputs.helperStatus, inputs.helperConfirmation);
    return latestState_;
}

void CoolingIntentCoordinator::expireCoolNow(MonotonicInstant now) {
    // When the deadline is reached, the requested profile returns to the session's returnProfile.
    if (preference_.coolNowSession && preference_.coolNowSession->deadline <= now) {
        preference_.requestedProfile = preference_.coolNowSession->returnProfile;
        preference_.coolNowSession.reset();
    }
}

CoolingIntentResult CoolingIntentCoordinator::rejected(const UUID& intentID, CoolingIntentRejection reason,
                                                       std::uint64_t dashboardRevision) const {
    return CoolingIntentResult{intentID, CoolingIntentOutcome::rejected(reason), dashboardRevision,
                               latestState_};
}

CoolingControlState CoolingIntentCoordinator::projectedState(
    const CoolingControlInputs& inputs, HelperProvisioningStatus helperStatus,
    const std::optional<HelperControlConfirmation>& helperConfirmation) const {
    const CoolingProfile requested = preference_.requestedProfile;
    const std::uint64_t revision = preference_.preferenceRevision;
    const bool apple = requested == CoolingProfile::appleSystem;

    // A session past its deadline shows as none here; the next evaluation or submission removes it.
    std::optional<CoolNowStatus> coolNow;
    if (preference_.coolNowSession) {
        coolNow = preference_.coolNowSession->status(inputs.now);
    }

    std::optional<double> demand;
    std::vector<std::string> reasons;
    // appleSystem asks for demand 0. Any other profile takes demand and reasons from its matching
    // preview; with no preview, demand stays none.
    if (apple) {
        demand = 0.0;
        reasons = {"apple_system_control"};
    } else {
        const auto preview =
            std::find_if(inputs.previews.begin(), inputs.previews.end(),
                         [&](const CoolingProfilePreview& p) { return p.profile() == requested; });
        if (preview != inputs.previews.end()) {
            demand = preview->normalizedDemand();
            reasons = preview->reasonCodes();
        } else {
            reasons = {"policy_not_evaluated"};
        }
    }
    if (coolNow) {
        // Cool Now forces demand to at least 1.0. A preview demand of 0.3, or no demand at all,
        // becomes 1.0.
        demand = std::max(demand.value_or(0.0), 1.0);
        reasons.emplace_back("cool_now");
    }
    // A chosen profile that asks for no cooling now leaves the fans to macOS.
    const bool standby = !apple && !coolNow && demand && *demand == 0.0;
    if (standby) {
        reasons.emplace_back("policy_standby_apple_owned");
    }
    // appleSystem under Cool Now is not apple-owned: the fans are then needed, so the helper must
    // confirm.
    const bool appleOwnedByPolicy = (apple && !coolNow) || standby;
    // The confirmation must cover this preference revision and demand at now. One from an earlier
    // revision does not count.
    const bool confirmed = helperConfirmation && helperConfirmation->confirms(revision, demand, inputs.now);

    const auto& cooling = inputs.capability.cooling.value;
    const bool controllable = isControllable(inputs.capability);
    CoolingProfile effective = requested;
    CoolingControlPhase phase;
    // Only a controllable machine with an authenticated helper and a matching confirmation keeps
    // the requested profile as effective.
    if (controllable && helperStatus == HelperProvisioningStatus::authenticated && confirmed) {
        phase = appleOwnedByPolicy ? CoolingControlPhase::appleOwned : CoolingControlPhase::active;
    } else {
        // In standby the requested profile stays effective, since macOS holding the fans is what
        // it asks for. Otherwise macOS's profile is shown.
        effective = standby ? requested : CoolingProfile::appleSystem;
        // Degraded takes precedence over every other phase, even when policy alone would leave the
        // fans to macOS.
        if (std::holds_alternative<CoolingCapability::Degraded>(cooling)) {
            phase = CoolingControlPhase::degraded;
        } else if (appleOwnedByPolicy) {
            phase = CoolingControlPhase::appleOwned;
        } else if (controllable) {
            // For example, a controllable machine with its helper in requiresApproval shows
            // awaitingHelperApproval.
            phase = phaseAwaitingHelper(helperStatus);
        } else {
            phase = CoolingControlPhase::shadowOnly;
        }
    }

    return CoolingControlState{CoolingControlState::Fields{
        .preferenceRevision = revision,
        .requestedProfile = requested,
        .effectiveProfile = effective,
        .phase = phase,
        .helperStatus = helperStatus,
        .evaluatedDemand = demand,
        .reasonCodes = std::move(reasons),
        .blockers = CoolingControlStateProjector::blockers(inputs.capability.cooling, helperStatus, confirmed,
                                                           !appleOwnedByPolicy),
        .coolNow = coolNow,
        .lastControlFailure = inputs.controlFailure,
    }};
}

} // namespace orvella
