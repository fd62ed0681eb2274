// Where the cooling preference outlives a restart: the base profile, the custom profiles and the selected
// custom profile. No operation fails or throws; what cannot be read falls back, what cannot be written is
// left as it was.
#pragma once

#include <DomainModels/CoolingProfile.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <Platform/UUID/UUID.hpp>
#include <optional>
#include <vector>

namespace orvella {

class CoolingPreferencePersisting {
public:
    virtual ~CoolingPreferencePersisting() = default;

    virtual CoolingProfile loadProfile() = 0;
    virtual void saveProfile(CoolingProfile profile) = 0;

    // A store that keeps only the base profile has no custom profiles and no selection, and ignores
    // saves of them.
    virtual std::vector<CustomCoolingProfile> loadCustomProfiles() { return {}; }
    virtual void saveCustomProfiles(const std::vector<CustomCoolingProfile>& profiles) { (void)profiles; }
    virtual std::optional<UUID> loadSelectedCustomProfileID() { return std::nullopt; }
    virtual void saveSelectedCustomProfileID(const std::optional<UUID>& id) { (void)id; }
};

} // namespace orvella
