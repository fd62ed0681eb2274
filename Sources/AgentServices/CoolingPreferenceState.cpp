// What each cooling intent does to the preference, and the two questions asked before it is accepted.
#include <AgentServices/CoolingPreferenceState.hpp>
#include <RuntimePrimitives/Overloaded.hpp>
#include <variant>

namespace orvella {

// Every branch ends at the same revision increment, even one that changes nothing, such as
// deleting an unselected profile or stopping when no Cool Now runs.
void CoolingPreferenceState::apply(const CoolingIntent& intent, MonotonicInstant now) {
    // While Cool Now runs, its return profile follows the user's base choice.
    const auto request = [this](CoolingProfile profile) {
        requestedProfile = profile;
        if (coolNowSession) {
            coolNowSession->returnProfile = profile;
        }
    };
    // std::visit over this Overloaded set compiles only if each CoolingIntent alternative has a
    // handler, so a new intent kind must be given a branch here.
    std::visit(Overloaded{
                   [&](const CoolingIntent::SelectProfile& c) { request(c.profile); },
                   [&](const CoolingIntent::SaveCustomProfile& c) {
                       // Saving a profile also selects it and makes custom the base choice, so a
                       // running Cool Now will return to it.
                       requestedCustomProfileID = c.profile.id();
                       request(CoolingProfile::custom);
                   },
                   [&](const CoolingIntent::SelectCustomProfile& c) {
                       requestedCustomProfileID = c.id;
                       request(CoolingProfile::custom);
                   },
                   [&](const CoolingIntent::DeleteCustomProfile& c) { deleteCustomProfile(c.id); },
                   [&](const CoolingIntent::BeginCoolNow& c) {
                       // A new Cool Now replaces any running session and records the current base
                       // choice as its return profile; requestedProfile itself stays as it is.
                       coolNowSession = CoolNowSession::starting(c.duration, now, requestedProfile);
                   },
                   [&](const CoolingIntent::StopCoolNow&) { coolNowSession.reset(); },
                   [&](const CoolingIntent::ReturnToAppleSystem&) {
                       // These branches set the profile directly, not through request, because the
                       // session is cleared next anyway; the remembered custom identifier is kept.
                       requestedProfile = CoolingProfile::appleSystem;
                       coolNowSession.reset();
                   },
                   [&](const CoolingIntent::StopMonitoringAndRestore&) {
                       requestedProfile = CoolingProfile::appleSystem;
                       coolNowSession.reset();
                   },
               },
               intent.value);
    ++preferenceRevision; // unsigned: the largest value wraps to 0
}

// Only the remembered custom identifier matters here: deleting any other profile leaves the
// preference untouched, though apply still raises the revision.
void CoolingPreferenceState::deleteCustomProfile(const UUID& id) {
    if (requestedCustomProfileID != id) {
        return;
    }
    // The base choice falls back to balanced and the remembered identifier is forgotten.
    requestedProfile = CoolingProfile::balanced;
    requestedCustomProfileID.reset();
    // The return profile changes only if it was custom; a built-in return profile stays.
    if (coolNowSession && coolNowSession->returnProfile == CoolingProfile::custom) {
        coolNowSession->returnProfile = CoolingProfile::balanced;
    }
}

bool CoolingPreferenceState::customIntentIsValid(
    const CoolingIntent& intent, const std::unordered_set<UUID>& availableCustomProfileIDs) const {
    const auto available = [&](const UUID& id) { return availableCustomProfileIDs.contains(id); };
    return std::visit(
        Overloaded{
            [&](const CoolingIntent::SelectProfile& c) {
                // Any built-in selection passes; selecting custom needs a remembered identifier
                // that is in the available set.
                if (c.profile != CoolingProfile::custom) {
                    return true;
                }
                return requestedCustomProfileID && available(*requestedCustomProfileID);
            },
            [&](const CoolingIntent::SaveCustomProfile& c) { return available(c.profile.id()); },
            [&](const CoolingIntent::SelectCustomProfile& c) { return available(c.id); },
            [&](const CoolingIntent::DeleteCustomProfile& c) { return available(c.id); },
            [](const auto&) { return true; },
        },
        intent.value);
}

// The result depends only on the intent's kind, plus the profile for SelectProfile: every
// selection except appleSystem needs fans, and the stop, return and delete intents never do.
bool CoolingPreferenceState::requiresFans(const CoolingIntent& intent) {
    return std::visit(
        Overloaded{
            [](const CoolingIntent::SelectProfile& c) { return c.profile != CoolingProfile::appleSystem; },
            [](const CoolingIntent::SaveCustomProfile&) { return true; },
            [](const CoolingIntent::SelectCustomProfile&) { return true; },
            [](const CoolingIntent::BeginCoolNow&) { return true; },
            [](const CoolingIntent::DeleteCustomProfile&) { return false; },
            [](const CoolingIntent::StopCoolNow&) { return false; },
            [](const CoolingIntent::ReturnToAppleSystem&) { return false; },
            [](const CoolingIntent::StopMonitoringAndRestore&) { return false; },
        },
        intent.value);
}

} // namespace orvella
