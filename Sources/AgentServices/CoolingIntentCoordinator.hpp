// Decides each cooling intent the app submits and projects the control state the user sees, from the
// preference, the machine's capability, the latest demand previews and what fan control reports. A plain
// value inside the agent runtime: it never talks to the helper and never stores anything.
#pragma once

#include <AgentServices/CoolingIntentReplayCache.hpp>
#include <AgentServices/CoolingPreferenceState.hpp>
#include <AgentServices/HelperControlConfirmation.hpp>
#include <AppAgentContracts/CoolingIntentResult.hpp>
#include <DomainModels/CapabilitySnapshot.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CoolingIntent.hpp>
#include <DomainModels/CoolingProfilePreview.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace orvella {

// What the runtime knows at the moment it asks: copies taken just before the call.
struct CoolingControlInputs {
    CapabilitySnapshot capability;
    // The demand previews of the latest sampling pass.
    std::vector<CoolingProfilePreview> previews;
    HelperProvisioningStatus helperStatus;
    // The control lifecycle's proof of the last applied frame, when it trusts one.
    std::optional<HelperControlConfirmation> helperConfirmation;
    std::optional<CoolingControlFailureCode> controlFailure;
    MonotonicInstant now;
};

class CoolingIntentCoordinator {
public:
    // A custom profile without a remembered custom identifier starts as macOS control.
    CoolingIntentCoordinator(CoolingProfile initialProfile, std::optional<UUID> initialCustomProfileID,
                             std::uint64_t initialPreferenceRevision);

    // In order: a known identifier is answered from the replay cache (or refused as conflicting), then a
    // stale revision, an unavailable custom profile, an expired Cool Now (cleared, whatever follows), an
    // intent that needs fans on a fanless machine and a Cool Now on a machine that cannot be controlled are
    // refused; anything else is applied. Every new answer is remembered.
    // `currentDashboardRevision` is that of the snapshot last published; an accepted intent answers with
    // the one after it.
    CoolingIntentResult submit(const UUID& intentID, std::uint64_t expectedPreferenceRevision,
                               std::uint64_t currentDashboardRevision, const CoolingIntent& intent,
                               const CoolingControlInputs& inputs,
                               const std::unordered_set<UUID>& availableCustomProfileIDs);

    // Ends an expired Cool Now, then projects and keeps the control state. The dashboard revision plays
    // no part in the result.
    CoolingControlState evaluate(std::uint64_t dashboardRevision, const CoolingControlInputs& inputs);

    const CoolingPreferenceState& preference() const { return preference_; }
    const CoolingIntentReplayCache& replayCache() const { return replayCache_; }
    // The last projected state: what rejections that do not project anew carry.
    const CoolingControlState& latestState() const { return latestState_; }
    CoolingProfile persistedProfile() const { return preference_.requestedProfile; }
    const std::optional<UUID>& persistedCustomProfileID() const {
        return preference_.requestedCustomProfileID;
    }
    std::uint64_t currentPreferenceRevision() const { return preference_.preferenceRevision; }

private:
    // A Cool Now whose deadline has come hands the preference back without a new revision.
    void expireCoolNow(MonotonicInstant now);
    CoolingControlState
    projectedState(const CoolingControlInputs& inputs, HelperProvisioningStatus helperStatus,
                   const std::optional<HelperControlConfirmation>& helperConfirmation) const;
    CoolingIntentResult rejected(const UUID& intentID, CoolingIntentRejection reason,
                                 std::uint64_t dashboardRevision) const;

    CoolingPreferenceState preference_;
    CoolingIntentReplayCache replayCache_;
    CoolingControlState latestState_;
};

} // namespace orvella
