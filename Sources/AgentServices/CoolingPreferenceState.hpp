// The user's cooling preference as the agent holds it: the requested profile, the remembered custom
// profile, the revision of accepted changes and a running Cool Now request. Only the base profile and the
// custom profiles outlive a restart (CoolingPreferencePersisting); every start begins at revision 0.
#pragma once

#include <AgentServices/CoolNowSession.hpp>
#include <DomainModels/CoolingIntent.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <cstdint>
#include <optional>
#include <unordered_set>

namespace orvella {

struct CoolingPreferenceState {
    // The user's base choice; Cool Now runs on top of it without changing it.
    CoolingProfile requestedProfile = CoolingProfile::appleSystem;
    // Stays set when a built-in profile is picked, so that choosing custom again finds it.
    std::optional<UUID> requestedCustomProfileID{};
    // Raised by one (wrapping to 0) by every apply.
    std::uint64_t preferenceRevision = 0;
    std::optional<CoolNowSession> coolNowSession{};

    // Carries out an intent that passed every check and raises the revision.
    void apply(const CoolingIntent& intent, MonotonicInstant now);

    // Whether every custom profile the intent names is among those that will exist once it is carried out.
    bool customIntentIsValid(const CoolingIntent& intent,
                             const std::unordered_set<UUID>& availableCustomProfileIDs) const;

    // Whether carrying out the intent needs the agent to drive the fans; it depends on the intent alone.
    static bool requiresFans(const CoolingIntent& intent);

    friend bool operator==(const CoolingPreferenceState&, const CoolingPreferenceState&) = default;

private:
    void deleteCustomProfile(const UUID& id);
};

} // namespace orvella
