// The cooling preference in a defaults suite: "cooling.baseProfile" (the profile's case name),
// "cooling.customProfiles.v1" (a JSON array of at most 12 custom profiles with distinct identifiers,
// ordered by name) and "cooling.selectedCustomProfileID" (lower-case UUID text, absent when none).
//
// Stored custom profiles are never lost to a bad neighbour: a profile that fails to decode (a newer
// version, a curve this version refuses) is left out of the loaded list, and a save that would change
// nothing in what the stored list reads as leaves the stored data, bad entries included, untouched. So a
// list that cannot be decoded at all stays as it is until the user changes the profiles.
#pragma once

#include <AgentServices/CoolingPreferencePersisting.hpp>
#include <Platform/Defaults/UnreadableDefaultsFile.hpp>
#include <Platform/Defaults/UserDefaults.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace orvella {

class UserDefaultsCoolingPreferenceStore final : public CoolingPreferencePersisting {
public:
    static constexpr std::string_view defaultSuiteName = "io.orvella.agent.preferences";
    static constexpr std::string_view baseProfileKey = "cooling.baseProfile";
    static constexpr std::string_view customProfilesKey = "cooling.customProfiles.v1";
    static constexpr std::string_view selectedCustomProfileIDKey = "cooling.selectedCustomProfileID";
    static constexpr std::size_t maximumCustomProfiles = 12;

    // Opens the suite in the user's defaults folder; a suite name the platform refuses falls back to the
    // agent's own standard suite. The handler hears of a suite file that could not be read.
    explicit UserDefaultsCoolingPreferenceStore(const std::string& suiteName,
                                                UnreadableDefaultsFileHandler onUnreadable = {});
    // Over a suite the caller made.
    explicit UserDefaultsCoolingPreferenceStore(std::shared_ptr<UserDefaults> defaults);

    // An absent key or any text other than one of the six case names (letter case included) is
    // appleSystem.
    CoolingProfile loadProfile() override;
    void saveProfile(CoolingProfile profile) override;
    std::vector<CustomCoolingProfile> loadCustomProfiles() override;
    void saveCustomProfiles(const std::vector<CustomCoolingProfile>& profiles) override;
    // Text in either letter case; anything that is not a UUID is none.
    std::optional<UUID> loadSelectedCustomProfileID() override;
    // None removes the key.
    void saveSelectedCustomProfileID(const std::optional<UUID>& id) override;

    // The stored shape of a list: its first 12 profiles, one per identifier (a later one replacing an
    // earlier one), sorted by name in the current locale's standard order (stable).
    static std::vector<CustomCoolingProfile> normalized(std::vector<CustomCoolingProfile> profiles);

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::mutex lock_;
};

} // namespace orvella
